/*
 * Fills a tab widget from an add-in's customUI XML and makes the buttons that ribbons and command
 * bars share. addRibbonTabs parses the text, then walks tabs, groups and buttons, taking each page
 * from ribbonTab and each control from makeHostButton, to which showHostPicture may add an icon.
 * The ids are kept as object names, and ribbonTab recognises an existing tab by that name alone.
 */
#include "platform/office/host/RibbonTabs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>
#include <pugixml.hpp>
#include <string_view>

namespace platform::office {

QToolButton* makeHostButton(
    QWidget* parent, const QString& id, const QString& caption, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(id);
    button->setText(caption);
    button->setToolTip(tooltip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

void showHostPicture(QToolButton* button, const QString& file, int size, Qt::ToolButtonStyle style)
{
    const QPixmap picture(file);
    if (file.isEmpty() || picture.isNull())
        return;
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(size, size));
    button->setToolButtonStyle(style);
}

QWidget* ribbonTab(QTabWidget* ribbon, const QString& id, const QString& label)
{
    for (int i = 0; i < ribbon->count(); ++i)
        if (ribbon->widget(i)->objectName() == id)
            return ribbon->widget(i);
    auto* tab = new QWidget(ribbon);
    tab->setObjectName(id);
    // Callers add to the page through layout() without a null check, so each new tab needs its
    // layout here.
    auto* layout = new QHBoxLayout(tab);
    layout->setAlignment(Qt::AlignLeft);
    ribbon->addTab(tab, label);
    return tab;
}

bool addRibbonTabs(
    QTabWidget* ribbon, const QString& customUi, const std::function<void(const QString&)>& onAction)
{
    pugi::xml_document document;
    const QByteArray text = customUi.toUtf8();
    if (!document.load_buffer(text.constData(), size_t(text.size())))
        return false;
    // A missing element yields an empty node in pugixml, so readable XML without this path adds
    // nothing and still returns true.
    for (const pugi::xml_node tab :
        document.child("customUI").child("ribbon").child("tabs").children("tab")) {
        const QString idMso = QString::fromUtf8(tab.attribute("idMso").value());
        const QString id = idMso.isEmpty() ? QString::fromUtf8(tab.attribute("id").value()) : idMso;
        // With idMso "TabHome" this returns the existing Home page, whose groups then follow its
        // Save button; the label counts only for a new tab.
        QWidget* page = ribbonTab(ribbon, id, QString::fromUtf8(tab.attribute("label").value()));
        for (const pugi::xml_node group : tab.children("group")) {
            auto* box = new QGroupBox(QString::fromUtf8(group.attribute("label").value()), page);
            box->setObjectName(QString::fromUtf8(group.attribute("id").value()));
            auto* row = new QHBoxLayout(box);
            for (const pugi::xml_node button : group.children("button")) {
                const QString buttonId = QString::fromUtf8(button.attribute("id").value());
                QToolButton* control
                    = makeHostButton(box, buttonId, QString::fromUtf8(button.attribute("label").value()),
                        QString::fromUtf8(button.attribute("screentip").value()));
                const bool large = std::string_view(button.attribute("size").value()) == "large";
                if (large)
                    control->setMinimumSize(64, 48);
                // Without a readable picture the button stays text-only, as makeHostButton left
                // it, though a large one keeps its minimum size.
                showHostPicture(control, QString::fromUtf8(button.attribute("image").value()),
                    large ? 32 : 16, large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
                row->addWidget(control);
                // The lambda copies onAction and buttonId, because clicks come long after this
                // call has returned.
                QObject::connect(
                    control, &QToolButton::clicked, ribbon, [onAction, buttonId] { onAction(buttonId); });
            }
            page->layout()->addWidget(box);
        }
    }
    return true;
}

} // namespace platform::office
