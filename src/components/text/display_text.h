#pragma once

#include <QString>

// A text from a server can be megabytes long, and a text layout costs in proportion to its
// length at every width a layout tries: what a widget lays out for display stops at what can
// be shown, elided, so that any text lays out in well under a frame.
inline constexpr qsizetype displayTextCharacters = 4000;
inline constexpr qsizetype displayTextLines = 200;

// The text cut after `characters` characters or `lines` lines, whichever comes first, with an
// ellipsis in place of the rest; a text within both comes back as it is. A cut never splits a
// surrogate pair.
QString displayText(const QString &text, qsizetype characters = displayTextCharacters,
                    qsizetype lines = displayTextLines);
