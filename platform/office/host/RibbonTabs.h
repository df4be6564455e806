#pragma once

#include <QString>
#include <Qt>
#include <functional>

class QTabWidget;
class QToolButton;
class QWidget;

namespace platform::office {

// A button of the host's bars and ribbons, named id so that scripts and tests find it.
QToolButton* makeHostButton(
    QWidget* parent, const QString& id, const QString& caption, const QString& tooltip);

// Gives the button the picture of the file at its size, shown with the caption or in its place;
// a picture that cannot be read leaves the caption alone.
void showHostPicture(QToolButton* button, const QString& file, int size, Qt::ToolButtonStyle style);

// The ribbon's tab of that id, made with the label when it has none yet.
QWidget* ribbonTab(QTabWidget* ribbon, const QString& id, const QString& label);

// The tabs, groups and buttons of an add-in's ribbon (customUI XML) into the ribbon; a tab with
// an idMso joins the built-in tab of that id. A click calls onAction with the button's id. False
// when the XML cannot be read.
bool addRibbonTabs(
    QTabWidget* ribbon, const QString& customUi, const std::function<void(const QString&)>& onAction);

} // namespace platform::office
