/*
 * Checks the row that sets the recording boost: a slider whose position maps to a factor, and a
 * label that shows the factor. The rounding test calls the static conversions alone, while the
 * others build the row on a page and compare the slider, the label, the stored setting and the
 * calls the fake recorder logged. The stored boost has to be set before a row is built, since the
 * row takes its starting position from it.
 */
#include "sounds/tests/SoundLayerFixture.h"

#include "addin-pages/AudioBoostPanel.h"
#include "common/AppProps.h"
#include "testing/Screenshots.h"

#include <QLabel>
#include <QSlider>

using namespace tellora;

namespace {

struct BoostRow {
    explicit BoostRow(QWidget& page)
        : panel(&page, &page, QRect(10, 12, 250, 20), QColor(0x20, 0x40, 0x90), QColor(0xf4, 0xee, 0xd8))
    {
        page.resize(320, 50);
        page.show();
    }
    // Looked up by object name, so renaming the panel's child widgets makes this return null.
    QSlider* slider() const { return panel.parent()->findChild<QSlider*>("fSlider"); }
    QString factor() const { return panel.parent()->findChild<QLabel*>("lblBoostFactor")->text(); }
    AudioBoostPanel panel;
};

} // namespace

class AudioBoostPanelTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        AppProps::createInstance(QStringLiteral("mso-word"));
        // The client hands the stored boost to the component when it is made.
        ASSERT_TRUE(fake());
        // Drop the calls logged so far, or the counts taken in the tests would include them.
        fake()->clearCalls();
    }
};

TEST(AudioBoostRounding, FactorsAndPositions)
{
    // Halves go to the even position; the slider ends at 40.
    const struct {
        // A position is five times the boost: 1.1 gives 5.5 and goes up to 6, 2.5 gives 12.5 and
        // goes down to 12, 9.5 gives 47.5 and is held at 40.
        double boost;
        int position;
    } cases[] = { { 1.0, 5 }, { 1.1, 6 }, { 2.5, 12 }, { 2.7, 14 }, { 3.5, 18 }, { 8.0, 40 }, { 9.5, 40 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boost);
        EXPECT_EQ(AudioBoostPanel::boostToPosition(c.boost), c.position);
    }
    EXPECT_DOUBLE_EQ(AudioBoostPanel::positionToBoost(13), 2.6);
    EXPECT_DOUBLE_EQ(AudioBoostPanel::positionToBoost(40), 8.0);
}

TEST_F(AudioBoostPanelTest, TheSliderShowsTheStoredBoost)
{
    const struct {
        double stored;
        int position;
        const char* shown;
    } cases[] = { { 1.1, 6, "(1.1)" }, { 2.5, 12, "(2.5)" }, { 8.0, 40, "(8.0)" }, { 9.5, 40, "(9.5)" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        AppProps::setAudioBoost(c.stored);
        QWidget page;
        // Declared after the page, so the row is destroyed before the widget it refers to.
        BoostRow row(page);
        EXPECT_EQ(row.slider()->value(), c.position);
        EXPECT_EQ(row.factor(), c.shown);
        // Showing the stored value hands nothing to the recorder and stores nothing.
        EXPECT_TRUE(fake()->callsOf("setAudioBoost").empty());
        // For 9.5 the slider stands at 40, which means 8.0, yet the stored 9.5 must survive.
        EXPECT_DOUBLE_EQ(AppProps::getAudioBoost(), c.stored);
    }
}

TEST_F(AudioBoostPanelTest, MovingTheSliderSetsStoresAndShowsTheFactor)
{
    QWidget page;
    BoostRow row(page);
    // Position 5 is a boost of 1.0, so the move to 13 is a real change.
    ASSERT_EQ(row.slider()->value(), 5);
    row.slider()->setValue(13);

    const auto calls = fake()->callsOf("setAudioBoost");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string> { "2.6" });
    // Stored as whole hundredths, 2.6 as 260; the default of 0 makes a missing value fail.
    EXPECT_EQ(AppProps::getIntegerProperty(
                  QStringLiteral("Software\\Brellion\\Tellora"), QStringLiteral("AudioBoost"), 0),
        260);
    EXPECT_EQ(row.factor(), "(2.6)");
    testing_support::saveGrab(page, "AudioBoostPanel_position_13");

    // Moved to another row, the label keeps its 8 pixels lower; hidden, all three go.
    row.panel.setTop(30);
    EXPECT_EQ(row.slider()->y(), 30);
    EXPECT_EQ(page.findChild<QLabel*>("lblLevel")->y(), 38);
    EXPECT_EQ(page.findChild<QLabel*>("lblBoostFactor")->y(), 30);
    EXPECT_EQ(row.panel.Height(), 28);
    row.panel.setVisible(false);
    EXPECT_FALSE(row.slider()->isVisible());
    EXPECT_FALSE(page.findChild<QLabel*>("lblLevel")->isVisible());
}
