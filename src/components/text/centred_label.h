#pragma once

#include <QString>

class QLabel;
class QWidget;

// A list's message in place of its rows (empty, failed): plain white text, centred and wrapped,
// in the body font at the given pixel size.
QLabel *centredLabel(const QString &objectName, int pixelSize, QWidget *parent);
