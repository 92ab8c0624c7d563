/*
 * Puts a frameless QLineEdit inside an outlined box that the widget paints itself, and keeps the
 * two in step. Typed text passes through onEdited, which transforms it, may validate it and emits
 * changed; text set from code raises only textChanged, so it moves the label but neither validates
 * nor emits changed. Messages go through setError to the base class and to the accessible
 * descriptions. Prefix, suffix, padding and password mode all shift the space left for the text,
 * so their setters end in a new layout of the children.
 */
#include "components/forms/form_text_input.h"

#include "components/animation/entry_fade.h"
#include "components/buttons/icon_button.h"
#include "components/forms/app_form.h"
#include "components/forms/outlined_field.h"
#include "components/i18n/language_follower.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kTopMargin = outlinedfield::topMargin;
constexpr int kFieldHeight = outlinedfield::boxHeight;
constexpr int kIconLeft = outlinedfield::iconLeft;
constexpr int kTextLeft = outlinedfield::textLeft;

} // namespace

FormTextInput::FormTextInput(const QString &name, AppForm *form, QWidget *parent)
    : OutlinedFieldBase(parent)
    , m_name(name)
    , m_edit(new QLineEdit(this))
{
    setObjectName(name);
    setCursor(Qt::IBeamCursor);
    // Focus given to this widget lands in the line edit. The widget still needs a Tab policy of
    // its own, because focusFirstField and onReturn test focusPolicy on the widgets they meet.
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);

    m_edit->setObjectName(name + QStringLiteral("_edit"));
    m_edit->setFrame(false);
    m_edit->setFont(style::bodyFont(style::fontSize::field));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // Focus events reach the line edit, not this widget, so the filter is what moves the label,
    // repaints the line and validates on leaving.
    m_edit->installEventFilter(this);
    updateEditColours();

    // The line edit draws its own text, so the fade has to reach it through its palette at each
    // step.
    connect(fade(), &EntryFade::opacityChanged, this, [this] { updateEditColours(); });
    connect(m_edit, &QLineEdit::textEdited, this, &FormTextInput::onEdited);
    // Unlike textEdited, this signal also comes from setText, so the label makes way for values
    // set from code.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { updateLabelPosition(true); });
    connect(m_edit, &QLineEdit::returnPressed, this, &FormTextInput::onReturn);

    if (form)
        form->add(this);
}

void FormTextInput::setLabel(const QString &label)
{
    m_label = label;
    m_edit->setAccessibleName(label);
    // The eye exists only after setPassword(true), which copies the label itself; this covers a
    // label set later.
    if (m_eye)
        m_eye->setAccessibleDescription(label);
    update();
}

void FormTextInput::setPrefixIcon(std::optional<AppIcon> icon)
{
    m_prefix = icon;
    layoutChildren();
    update();
}

void FormTextInput::setPassword(bool isPassword)
{
    m_isPassword = isPassword;
    // The eye is made once and then only shown or hidden, so repeated calls add no second button
    // or connection.
    if (isPassword && !m_eye) {
        m_eye = new IconButton(AppIcon::visibility, this);
        m_eye->setObjectName(m_name + QStringLiteral("_visibility"));
        m_eye->setColour(QColor::fromRgba(style::colour::grey));
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setAccessibleDescription(m_label);
        connect(m_eye, &QAbstractButton::clicked, this, &FormTextInput::toggleObscured);
        followLanguage(m_eye, [this] { describeEye(); });
        // Made after the form's later fields, the eye would come after them in the Tab chain.
        QWidget::setTabOrder(m_edit, m_eye);
        m_eye->show();
    }
    if (m_eye)
        m_eye->setVisible(isPassword);
    if (m_suffix)
        m_suffix->setVisible(!isPassword);
    // Each call hides the text again, even if the eye had revealed it.
    m_obscured = true;
    m_edit->setEchoMode(isPassword ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye)
        describeEye();
    layoutChildren();
}

void FormTextInput::describeEye()
{
    // Named for what a press does, not for the field it sits in.
    const auto &input = appTexts().form().input();
    m_eye->setDescription(m_obscured ? input.showPassword() : input.hidePassword());
    m_eye->setIcon(m_obscured ? AppIcon::visibility : AppIcon::visibilityOff);
}

void FormTextInput::toggleObscured()
{
    m_obscured = !m_obscured;
    m_edit->setEchoMode(m_obscured ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while the text is hidden, a struck one while it shows.
    describeEye();
}

void FormTextInput::setValidator(validation::Rule rule)
{
    m_rule = std::move(rule);
    // A message already shown follows the new rule (a language change, say).
    if (!errorText().isEmpty())
        validateField();
}

void FormTextInput::setKeyboardType(KeyboardType type)
{
    m_edit->setInputMethodHints(type == KeyboardType::emailAddress ? Qt::ImhEmailCharactersOnly : Qt::ImhNone);
}

void FormTextInput::setContentPadding(std::optional<QMargins> padding)
{
    m_padding = padding;
    // The padding changes the height of the box and so the size hint, which the parent's layout
    // has to read again.
    updateGeometry();
    layoutChildren();
}

void FormTextInput::setSuffix(QWidget *suffix)
{
    // A replaced suffix is deleted, while setting the same widget again keeps it. The QPointer
    // turns null if the suffix is destroyed elsewhere.
    if (m_suffix && m_suffix != suffix)
        m_suffix->deleteLater();
    m_suffix = suffix;
    if (suffix) {
        suffix->setParent(this);
        // Must follow setParent, which hides the widget it moves.
        suffix->setVisible(!m_isPassword);
    }
    layoutChildren();
}

void FormTextInput::setInitialValue(const QString &value)
{
    m_initialValue = value;
    m_edit->setText(value);
}

void FormTextInput::setValueTransform(std::function<QString(const QString &)> transform)
{
    m_transform = std::move(transform);
}

QString FormTextInput::text() const
{
    return m_edit->text();
}

void FormTextInput::setText(const QString &text)
{
    m_edit->setText(text);
}

bool FormTextInput::validateField()
{
    // Without a rule any text passes, and a message left from an earlier rule is cleared.
    if (!m_rule) {
        setError(std::nullopt);
        return true;
    }
    const validation::Result failure = m_rule(text());
    setError(failure);
    // The rule returns a message only on failure, so an empty result means the text passed.
    return !failure;
}

void FormTextInput::resetField()
{
    m_interacted = false;
    // Setting the text does not run onEdited, so no rule is checked and changed is not emitted.
    m_edit->setText(m_initialValue);
    setError(std::nullopt);
}

void FormTextInput::onEdited(const QString &typed)
{
    if (m_transform) {
        const QString value = m_transform(typed);
        if (value != typed) {
            // Keep the cursor where it was relative to the text that stays.
            const int cursor = m_edit->cursorPosition();
            // Transforming just the part left of the cursor gives its new place. With spaces
            // removed, "a bc" and the cursor at 3 give "a b", then "ab", so the cursor goes to 2.
            const int before = int(m_transform(typed.left(cursor)).size());
            // setText does not raise textEdited, so this does not come back into onEdited. It does
            // send the cursor to the end, hence the next line.
            m_edit->setText(value);
            m_edit->setCursorPosition(before);
        }
    }
    m_interacted = true;
    if (m_autovalidate == AutovalidateMode::onUserInteraction)
        validateField();
    // Sends the text after the transform, not what was typed, and only once the rule has run.
    emit changed(text());
}

void FormTextInput::onReturn()
{
    emit submitted(text());
    if (m_action != InputAction::next)
        return;
    // The next focusable input outside this one.
    QWidget *next = m_edit->nextInFocusChain();
    // The focus chain is a ring: arriving back at the line edit means no other input can take the
    // focus, and it stays here. The eye and the suffix are children, so they are passed over.
    while (next && next != m_edit) {
        const bool own = next == this || isAncestorOf(next);
        if (!own && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
        next = next->nextInFocusChain();
    }
}

void FormTextInput::setError(std::optional<QString> error)
{
    if (!OutlinedFieldBase::setError(std::move(error)))
        return;
    setAccessibleDescription(errorText());
    // The line edit holds the focus, so it needs the message as well as the outer widget.
    m_edit->setAccessibleDescription(errorText());
}

bool FormTextInput::labelFloats() const
{
    return m_edit->hasFocus() || !m_edit->text().isEmpty();
}

void FormTextInput::updateLabelPosition(bool animated)
{
    floatLabel(labelFloats(), animated);
}

void FormTextInput::updateEditColours()
{
    QPalette palette = m_edit->palette();
    const qreal opacity = fade() ? fade()->opacity() : 0.0;
    palette.setColor(QPalette::Text, style::withOpacity(style::colour::white, opacity));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
}

QRectF FormTextInput::fieldRect() const
{
    // With custom padding the box fits the text: 10 above, 10 below and a line edit 20 high give
    // 40 instead of 56.
    const int height = m_padding ? m_padding->top() + m_padding->bottom() + m_edit->sizeHint().height() : kFieldHeight;
    return QRectF(0.5, kTopMargin + 0.5, width() - 1.0, height - 1.0);
}

int FormTextInput::leftInset() const
{
    const int padding = m_padding ? m_padding->left() : kTextLeft;
    if (m_prefix)
        return (m_padding ? m_padding->left() : kIconLeft) + style::size::fieldIcon + style::spacing::m;
    // The icon's left edge here must match prefixLeft in paintEvent, or the text and the icon
    // drift apart.
    return padding;
}

int FormTextInput::rightInset() const
{
    const int padding = m_padding ? m_padding->right() : kTextLeft;
    // A trailing widget replaces the right padding altogether. layoutChildren puts it spacing::s
    // from the edge, so spacing::m less spacing::s stays free between it and the text.
    if (m_isPassword && m_eye)
        return m_eye->sizeHint().width() + style::spacing::m;
    if (m_suffix && !m_isPassword)
        return m_suffix->sizeHint().width() + style::spacing::m;
    return padding;
}

void FormTextInput::layoutChildren()
{
    const QRectF field = fieldRect();
    const int editHeight = m_edit->sizeHint().height();
    const int left = leftInset();
    // Centred on the box, not the widget: the default box has its centre at y 36, so a line edit
    // 20 high starts at 26. qMax keeps the width from going negative when the insets need more
    // than the widget has.
    m_edit->setGeometry(left, int(field.center().y() - editHeight / 2.0), qMax(0, width() - left - rightInset()),
                        editHeight);
    auto placeTrailing = [&](QWidget *widget) {
        const QSize hint = widget->sizeHint();
        widget->setGeometry(width() - hint.width() - style::spacing::s, int(field.center().y() - hint.height() / 2.0),
                            hint.width(), hint.height());
    };
    if (m_eye && m_isPassword)
        placeTrailing(m_eye);
    if (m_suffix && !m_isPassword)
        placeTrailing(m_suffix);
}

QSize FormTextInput::sizeHint() const
{
    // fieldRect is one pixel short of the full box because of its half-pixel edges: 55 + 1 gives
    // back 56.
    return {320, heightFor(int(fieldRect().height() + 1))};
}

void FormTextInput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void FormTextInput::mousePressEvent(QMouseEvent *event)
{
    // A press on the label, the prefix icon or the padding lands here and still starts editing.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool FormTextInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            updateLabelPosition(true);
            update();
        } else if (event->type() == QEvent::FocusOut) {
            // By now the line edit has lost the focus, so the label sinks back only if the text is
            // empty.
            updateLabelPosition(true);
            if (m_autovalidate == AutovalidateMode::onUnfocus)
                validateField();
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormTextInput::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    beginPaint(painter);

    outlinedfield::Paint field = paintState(fieldRect(), m_edit->hasFocus());
    field.line = style::resolveFieldLine(style::formFieldDecoration, field.state);
    field.label = m_label;
    // The resting label starts exactly where typed text will.
    field.restingLabelX = leftInset();
    field.prefix = m_prefix;
    field.prefixLeft = m_padding ? m_padding->left() : kIconLeft;
    outlinedfield::paint(painter, field, width());
}
