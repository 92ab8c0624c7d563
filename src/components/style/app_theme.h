#pragma once

class QApplication;
class QPalette;
class QString;

// The application's dark theme: bundled fonts, the Fusion style, a palette
// from the style tokens and a small style sheet for the stock pop-ups
// (tooltips, menus, scroll bars); with them the kit's keys (Enter on a button)
// and its roles for screen readers. Call once, before the first window shows.
void applyAppTheme(QApplication &app);

// The palette and style sheet that applyAppTheme sets.
QPalette appPalette();
QString appStyleSheet();
