/*
 * Gives the whole application its dark look by turning the style tokens into a palette and a style
 * sheet. applyAppTheme registers the bundled fonts, then sets the style, palette, default font and
 * style sheet, and last installs the button keys and accessibility support. The palette colours
 * what the style draws, while the style sheet covers tooltips, menus, scroll areas and scroll
 * bars.
 */
#include "components/style/app_theme.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/buttons/button_keys.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

// Writes alpha as an integer from 0 to 255, which Qt style sheets accept: 0xDD000000 becomes
// "rgba(0, 0, 0, 221)".
QString css(QRgb colour)
{
    const QColor c = QColor::fromRgba(colour);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// For colours from withOpacity, which returns a QColor and not a QRgb.
QString css(const QColor &c)
{
    return css(c.rgba());
}

} // namespace

QPalette appPalette()
{
    using namespace style;
    QPalette palette;
    const QColor background = QColor::fromRgba(colour::background);
    const QColor text = QColor::fromRgba(colour::white);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    // Base equals Window, so input fields and lists blend into the page; alternate rows stand out
    // through AlternateBase.
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::AlternateBase, QColor::fromRgba(scheme::surfaceContainer));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, withOpacity(colour::white, 0.38));
    palette.setColor(QPalette::Button, QColor::fromRgba(scheme::surfaceContainer));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor::fromRgba(colour::pink));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(colour::blue));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, QColor::fromRgba(colour::blue));
    palette.setColor(QPalette::LinkVisited, QColor::fromRgba(colour::lightBlue));
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgba(scheme::surfaceContainerHigh));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor::fromRgba(scheme::surfaceContainerHigh));
    palette.setColor(QPalette::Midlight, QColor::fromRgba(scheme::surfaceContainer));
    palette.setColor(QPalette::Mid, QColor::fromRgba(scheme::outlineVariant));
    palette.setColor(QPalette::Dark, QColor::fromRgba(colour::black));
    palette.setColor(QPalette::Shadow, QColor::fromRgba(colour::black));
    const QColor disabledText = withOpacity(scheme::onSurface, 0.38);
    // These follow the general calls because setColor without a group writes the role for every
    // group, and would overwrite the disabled colours if it came later.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return palette;
}

QString appStyleSheet()
{
    using namespace style;
    // Each arg call fills the lowest-numbered placeholders still left, so the calls must keep this
    // order: the first takes %1 to %4, the integer radius (12) takes %5, and the last takes %6 to
    // %8. A new placeholder in the middle means renumbering those after it.
    return QStringLiteral(
               "QToolTip { color: %1; background-color: %2; border: 1px solid %3; border-radius: 6px; padding: 6px "
               "8px; }"
               "QMenu { background-color: %4; color: %1; border: 1px solid %3; border-radius: %5px; padding: 6px; }"
               "QMenu::item { padding: 8px 28px 8px 14px; border-radius: 8px; }"
               "QMenu::item:selected { background-color: %6; color: %1; }"
               "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %7; border-radius: 3px; min-height: 32px; }"
               "QScrollBar::handle:vertical:hover { background: %8; }"
               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(css(colour::white), css(scheme::surfaceContainerHigh), css(withOpacity(colour::white, 0.12)),
             css(colour::dialogBackground))
        .arg(int(radius::menu))
        .arg(css(withOpacity(colour::blue, 0.28)), css(withOpacity(colour::white, 0.16)),
             css(withOpacity(colour::white, 0.32)));
}

void applyAppTheme(QApplication &app)
{
    // Comes first so that the body font set below finds its bundled family.
    initStyleResources();
    // The factory returns null for a style it does not know; the current style then stays. The
    // application takes ownership of the new one.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(appPalette());
    app.setFont(style::bodyFont(style::fontSize::body));
    app.setStyleSheet(appStyleSheet());
    ButtonKeys::install();
    installKitAccessibility();
}
