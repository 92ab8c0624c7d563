#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QRgb>
#include <QString>

#include <chrono>

// The style tokens of the interface: colours, radii, spacing, durations and
// fonts. Widgets read these and never carry literals of their own, so the look
// can be changed in one place.
namespace style {

// Colours as ARGB values.
namespace colour {
inline constexpr QRgb background = 0xFF0A0019; // window, pages, canvas
inline constexpr QRgb blue = 0xFF2196F3; // focus, links, primary buttons
inline constexpr QRgb lightBlue = 0xFF03A9F4;
inline constexpr QRgb red = 0xFFF44336; // field errors, error dialog border
inline constexpr QRgb yellow = 0xFFFFEB3B; // focused field with an error, warning icon
inline constexpr QRgb green = 0xFF4CAF50;
inline constexpr QRgb pink = 0xFFE91E63; // tint of text buttons and navigation items
inline constexpr QRgb grey = 0xFF9E9E9E; // secondary text, password eye
inline constexpr QRgb navActive = 0xFFFF1F4B; // active side navigation item
inline constexpr QRgb lilac = 0xFFB180FF; // header rule of the platform selector
inline constexpr QRgb welcomeLoginBorder = 0xFFFFFF74;
inline constexpr QRgb dialogBackground = 0xDD000000;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;
// The brand panel's gradient, from top left to bottom right.
inline constexpr QRgb brandStart = 0xFF3A0CA3;
inline constexpr QRgb brandMiddle = 0xFF7209B7;
inline constexpr QRgb brandEnd = 0xFFF72585;
// The card that frames the wide sign-in pages.
inline constexpr QRgb cardBackground = 0xFF120628;
inline constexpr QRgb cardBorder = 0x1FFFFFFF;
} // namespace colour

// The dark colour scheme that the seed colour gives (the tones the standard
// outlined field reads), with its surface replaced by the background.
namespace scheme {
inline constexpr QRgb primary = 0xFFD6BAFF;
inline constexpr QRgb onPrimary = 0xFF3F1A6E;
inline constexpr QRgb surface = colour::background;
inline constexpr QRgb onSurface = 0xFFE8E0E8;
inline constexpr QRgb onSurfaceVariant = 0xFFCBC4CF;
inline constexpr QRgb outline = 0xFF958E99;
inline constexpr QRgb outlineVariant = 0xFF4A454E;
inline constexpr QRgb surfaceContainer = 0xFF1A1030;
inline constexpr QRgb surfaceContainerHigh = 0xFF251A3C;
inline constexpr QRgb error = 0xFFFFB4AB;
inline constexpr QRgb onErrorContainer = 0xFFFFDAD6;
} // namespace scheme

// A colour with its alpha replaced (opacity 0..1).
QColor withOpacity(QRgb colour, qreal opacity);

// Outlined field borders: rounded corners, a gap of 4 around the floating
// label, a line drawn inside the edge. A border without a line of its own is
// a shape only; the field then draws the theme's standard outline in it.
struct FieldBorder {
    qreal radius = 0;
    QRgb lineColour = 0;
    qreal lineWidth = 0;
    bool hasLine = false;
    qreal labelGap = 4;
};

inline constexpr FieldBorder fieldBorder{30, 0, 0, false};
inline constexpr FieldBorder fieldFocusedBorder{40, colour::blue, 1, true};
inline constexpr FieldBorder fieldErrorBorder{40, colour::red, 1, true};
inline constexpr FieldBorder fieldFocusedErrorBorder{40, colour::yellow, 1, true};

// The state slots of a field decoration; an empty slot falls back to the
// base border's shape with the theme's standard line.
struct FieldDecoration {
    FieldBorder base;
    const FieldBorder *focused = nullptr;
    const FieldBorder *error = nullptr;
    const FieldBorder *focusedError = nullptr;
    const FieldBorder *disabled = nullptr;
    bool disabledHasNoLine = false;
    // Enabled, without focus or error; empty: the theme's standard line.
    const FieldBorder *idle = nullptr;
};

// Text fields and drop-downs of the forms.
inline constexpr FieldDecoration formFieldDecoration{
    fieldBorder, &fieldFocusedBorder, &fieldErrorBorder, &fieldFocusedErrorBorder, nullptr, true};
// The new match's duration: a blue line, 1 px, and 2 px while focused.
inline constexpr FieldBorder durationBorder{30, colour::blue, 1, true};
inline constexpr FieldBorder durationFocusedBorder{30, colour::blue, 2, true};
inline constexpr FieldDecoration durationFieldDecoration{
    durationBorder, &durationFocusedBorder, &fieldErrorBorder, &fieldFocusedErrorBorder, nullptr,
    true,           &durationBorder};
// The date field: radius-40 corners with the theme's lines in every state.
inline constexpr FieldDecoration dateFieldDecoration{fieldFocusedBorder};

struct FieldState {
    bool focused = false;
    bool hovered = false;
    bool error = false;
    bool disabled = false;
};

// The line a decoration draws in a state: radius, colour and width (width 0: no line).
struct FieldLine {
    qreal radius = 0;
    QColor colour;
    qreal width = 0;
};
FieldLine resolveFieldLine(const FieldDecoration &decoration, const FieldState &state);

// Text buttons with a border line (the welcome page's two link buttons).
struct LinkButtonStyle {
    QRgb borderColour = 0;
    qreal borderWidth = 0;
    int paddingHorizontal = 45;
    int paddingVertical = 15;
    QRgb foreground = colour::pink; // tint of hover and press
};

inline constexpr LinkButtonStyle welcomeLoginButtonStyle{colour::welcomeLoginBorder, 2};
inline constexpr LinkButtonStyle welcomeRegisterButtonStyle{colour::blue, 2};
// A plain text button: no border, no inner space of its own.
inline constexpr LinkButtonStyle plainTextButtonStyle{0, 0, 8, 6};

namespace radius {
inline constexpr qreal card = 20;
inline constexpr qreal authCard = 24;
inline constexpr qreal iconBox = 14;
inline constexpr qreal chip = 14;
inline constexpr qreal dropZone = 14;
inline constexpr qreal dropZoneInner = 13;
inline constexpr qreal button = 28;
inline constexpr qreal menu = 12;
inline constexpr qreal navItem = 1;
} // namespace radius

namespace spacing {
inline constexpr int xxs = 4;
inline constexpr int xs = 5;
inline constexpr int s = 8;
inline constexpr int sm = 10;
inline constexpr int m = 12;
inline constexpr int ml = 15;
inline constexpr int l = 16;
inline constexpr int xl = 20;
inline constexpr int xxl = 24;
inline constexpr int section = 30;
inline constexpr int page = 32;
inline constexpr int large = 40;
} // namespace spacing

namespace size {
inline constexpr int submitButtonHeight = 55;
inline constexpr int submitBorder = 2;
inline constexpr int borderedButtonBorder = 5;
inline constexpr int fieldHeight = 58;
inline constexpr int fieldIcon = 22;
inline constexpr int logo = 150;
inline constexpr int logoGlow = 155;
inline constexpr qreal logoGlowSigma = 5;
inline constexpr int wideThreshold = 800; // wider windows get the wide sign-in layouts
inline constexpr int minWindowWidth = 1100;
inline constexpr int minWindowHeight = 800;
inline constexpr int dropZoneHeight = 200;
inline constexpr int chipHeight = 86;
inline constexpr int chipIcon = 26;
inline constexpr int familyIconBox = 52;
inline constexpr int familyDot = 10;
inline constexpr int navIconBox = 40;
inline constexpr int spinner = 22;
inline constexpr int smallSpinner = 16;
} // namespace size

// Font pixel sizes.
namespace fontSize {
inline constexpr int caption = 12;
inline constexpr int chip = 11;
inline constexpr int body = 14;
inline constexpr int field = 15;
inline constexpr int button = 17;
inline constexpr int family = 20;
inline constexpr int pageTitle = 30;
inline constexpr int heading = 30;
inline constexpr int brand = 34;
inline constexpr int brandWide = 56;
inline constexpr int presentationTitle = 20;
inline constexpr int presentationTitleWide = 30;
} // namespace fontSize

namespace duration {
using std::chrono::milliseconds;
inline constexpr milliseconds fadeIn{300};
inline constexpr milliseconds hover{200};
inline constexpr milliseconds chip{180};
inline constexpr milliseconds dot{200};
inline constexpr milliseconds fieldState{150};
inline constexpr milliseconds pageSlide{300};
inline constexpr milliseconds stepSlide{500};
inline constexpr milliseconds themeChange{200};
inline constexpr milliseconds logoTurn{60000};
inline constexpr milliseconds spinnerTurn{1000};
// Fade delays of the parts that fade in.
inline constexpr milliseconds fieldDelay{300};
inline constexpr milliseconds submitDelay{400};
} // namespace duration

// Cubic (0, 0, 0.58, 1): the fade-in curve.
QEasingCurve easeOut();
// Cubic (0.42, 0, 0.58, 1): page moves.
QEasingCurve easeInOut();
// Cubic (0.42, 0, 1, 1): fade-outs.
QEasingCurve easeIn();

// Font families, all loaded from the program's resources.
namespace font {
// The display face of titles and the brand name.
inline constexpr const char *displayFamily = "Ferrite Core DX";
inline constexpr const char *bodyFamily = "Inter";
inline constexpr const char *iconFamily = "Material Icons";
} // namespace font

QFont displayFont(int pixelSize);
QFont bodyFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont iconFont(int pixelSize);

} // namespace style
