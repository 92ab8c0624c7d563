#pragma once

#include "components/forms/outlined_field.h"

#include <QString>
#include <QWidget>

#include <optional>

class EntryFade;
class QVariantAnimation;

// What every outlined form field keeps besides its value: the rule's message
// under the box (whose coming and going changes the field's height), the
// hover, the label's float with its animation, and the fade it enters with.
// A field says when its label floats; the base paints the shared look from
// this state.
class OutlinedFieldBase : public QWidget
{
    Q_OBJECT

public:
    explicit OutlinedFieldBase(QWidget *parent = nullptr);

    QString errorText() const { return m_error; }

    // As narrow as a field goes, at the height its state gives.
    QSize minimumSizeHint() const override;

protected:
    // False when the message is the one shown already.
    bool setError(std::optional<QString> error);
    void floatLabel(bool floated, bool animated = true);
    // The field's height over a box of that height, the message's room included.
    int heightFor(int boxHeight) const;
    EntryFade *fade() const { return m_fade; }

    // The shared look's state; the field adds its line, label and icon.
    outlinedfield::Paint paintState(const QRectF &box, bool focused) const;
    // Sets up the painter as every field paints: antialiased, at the fade's opacity.
    void beginPaint(QPainter &painter) const;

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_error;
    bool m_hovered = false;
    qreal m_labelFloat = 0; // 0 resting inside, 1 floated onto the line
    QVariantAnimation *m_labelAnimation;
    EntryFade *m_fade;
};

namespace outlinedfield {

// An animation of one of a field's painted values (the label's float, an arrow's turn).
QVariantAnimation *valueAnimation(QWidget *field, qreal &value);
// Moves `value` to `target`, through `animation` unless told not to or entries are instant.
void animateTo(QVariantAnimation *animation, qreal &value, qreal target, bool animated = true);

} // namespace outlinedfield
