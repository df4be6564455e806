/*
 * Checks how AppProps stores window placements in the registry and brings them back. Each value is
 * named after the form's class with a suffix for x, y, w, h or state, and the tests either let
 * AppProps write these values or store them by hand to build awkward cases. The full save and
 * restore use all five, the Xy variants only the position. Coordinates are taken from the primary
 * screen, so the tests do not depend on its place or size.
 */
#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "platform/registry/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace tellora;
using platform::registry::Hive;
using platform::registry::Registry;

namespace probe {
// Placements are stored under the form's class name, without its namespace.
class TfoPlacementProbe : public QWidget {
    Q_OBJECT
};
} // namespace probe

namespace {

const QString kWindows = QStringLiteral("Software\\Brellion\\Tellora\\Windows");

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole Software tree goes, not just kWindows, so no value from an earlier case can be
        // read. The check comes first because the key may not exist yet.
        if (Registry::keyExists(Hive::CurrentUser, "Software"))
            Registry::deleteKeyTree(Hive::CurrentUser, "Software");
        ASSERT_FALSE(QGuiApplication::screens().isEmpty());
        screen = QGuiApplication::primaryScreen()->geometry();
    }
    void store(const QString& suffix, int value)
    {
        AppProps::setIntegerProperty(kWindows, "TfoPlacementProbe" + suffix, value);
    }
    int read(const QString& suffix)
    {
        // The odd default makes a missing value fail the comparison; a default of 0 would pass for
        // a stored state of 0.
        return AppProps::getIntegerProperty(kWindows, "TfoPlacementProbe" + suffix, -99999);
    }

    QRect screen;
};

} // namespace

TEST_F(WindowPlacement, RoundTripsUnderTheClassName)
{
    probe::TfoPlacementProbe form;
    const QRect placed(screen.x() + 40, screen.y() + 30, 320, 210);
    form.setGeometry(placed);
    AppProps::savePosition(&form, kWindows);
    EXPECT_EQ(read(".x"), placed.x());
    EXPECT_EQ(read(".y"), placed.y());
    EXPECT_EQ(read(".w"), 320);
    EXPECT_EQ(read(".h"), 210);
    EXPECT_EQ(read(".state"), 0);

    probe::TfoPlacementProbe again;
    // Starts from another rectangle, so a match below proves that the stored one was applied.
    again.setGeometry(5, 5, 50, 50);
    AppProps::restorePosition(&again, kWindows);
    EXPECT_EQ(again.geometry(), placed);
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(WindowPlacement, MaximizedWindowKeepsItsRestoredRectangle)
{
    probe::TfoPlacementProbe form;
    const QRect normal(screen.x() + 10, screen.y() + 20, 300, 200);
    form.setGeometry(normal);
    form.show();
    // From here on the form's own geometry is the maximized one, so saving has to take the
    // rectangle it had before.
    form.showMaximized();
    ASSERT_TRUE(form.windowState() & Qt::WindowMaximized);
    AppProps::savePosition(&form, kWindows);
    // State 2 stands for maximized and 0 for a normal window.
    EXPECT_EQ(read(".state"), 2);
    EXPECT_EQ(QRect(read(".x"), read(".y"), read(".w"), read(".h")), normal);

    probe::TfoPlacementProbe again;
    AppProps::restorePosition(&again, kWindows);
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(WindowPlacement, PositionOffEveryScreenIsNotRestored)
{
    const QPoint away(screen.right() + 5000, screen.bottom() + 5000);
    // Guards the setup: with several screens the point might lie on another one, and the test
    // would prove nothing.
    ASSERT_EQ(QGuiApplication::screenAt(away), nullptr);
    store(".x", away.x());
    store(".y", away.y());
    store(".w", 250);
    store(".h", 150);
    store(".state", 0);

    probe::TfoPlacementProbe form;
    form.setGeometry(screen.x() + 60, screen.y() + 70, 100, 100);
    // A position on no screen is ignored here, while the full restore below moves the form to (0,
    // 0) and still applies the stored size.
    AppProps::restoreXyPosition(&form, kWindows);
    EXPECT_EQ(form.geometry(), QRect(screen.x() + 60, screen.y() + 70, 100, 100))
        << "the point lies on no screen";

    AppProps::restorePosition(&form, kWindows);
    EXPECT_EQ(form.pos(), QPoint(0, 0)) << "brought back to where it can be seen";
    EXPECT_EQ(form.size(), QSize(250, 150));
}

TEST_F(WindowPlacement, IncompletePlacementChangesNothing)
{
    store(".x", screen.x() + 1);
    store(".y", screen.y() + 2);
    store(".w", 250);
    store(".h", 150);
    // The other four values are valid, so the state alone holds the restore back.
    AppProps::setStringProperty(kWindows, "TfoPlacementProbe.state", "0"); // mistyped counts as missing

    probe::TfoPlacementProbe form;
    const QRect before(screen.x() + 60, screen.y() + 70, 100, 100);
    form.setGeometry(before);
    AppProps::restorePosition(&form, kWindows);
    EXPECT_EQ(form.geometry(), before);

    AppProps::restoreXyPosition(&form, kWindows);
    EXPECT_EQ(form.geometry().topLeft(), QPoint(screen.x() + 1, screen.y() + 2))
        << "x and y are all it needs";
    EXPECT_EQ(form.size(), QSize(100, 100));

    AppProps::saveXyPosition(&form, kWindows);
    // The form is 100 wide at this point, so a stored 250 shows that the width was not written.
    EXPECT_EQ(read(".w"), 250) << "saving x and y leaves the size alone";
}

#include "WindowPlacementTest.moc"
