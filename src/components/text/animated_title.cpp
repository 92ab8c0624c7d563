/*
 * Presets PlainText in the constructor as a centred display-face title whose fade-in starts
 * without delay.
 */
#include "components/text/animated_title.h"

#include "components/style/app_style.h"

AnimatedTitle::AnimatedTitle(const QString &text, QWidget *parent)
    : PlainText(text, parent)
{
    setTextFont(style::displayFont(style::fontSize::pageTitle));
    setAlignment(Qt::AlignCenter);
    setFadeIn(std::chrono::milliseconds(0));
}
