#pragma once

#include "components/text/plain_text.h"

// A page title: centred, fading in at once. Sign-in pages use the display
// face at size 30.
class AnimatedTitle : public PlainText
{
    Q_OBJECT

public:
    explicit AnimatedTitle(const QString &text = {}, QWidget *parent = nullptr);
};
