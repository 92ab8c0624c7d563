#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// A text broken into at most maxLines lines of the width, the last one cut with an ellipsis
// when more would follow. Line breaks in the text count as spaces.
QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines);
