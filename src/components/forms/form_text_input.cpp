#include "components/forms/form_text_input.h"

#include "components/animation/entry_fade.h"
#include "components/buttons/icon_button.h"
#include "components/forms/app_form.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kTopMargin = 8; // room for the floated label above the border line
constexpr int kFieldHeight = 56;
constexpr int kErrorHeight = 22;
constexpr int kIconLeft = 16;
constexpr int kTextLeft = 20;
constexpr int kFloatedLabelLeft = 22;
constexpr int kRestingLabelSize = style::fontSize::field;
constexpr int kFloatedLabelSize = style::fontSize::caption;

qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

} // namespace

FormTextInput::FormTextInput(const QString &name, AppForm *form, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_edit(new QLineEdit(this))
    , m_labelAnimation(new QVariantAnimation(this))
    , m_fade(new EntryFade(this, style::duration::fieldDelay))
{
    setObjectName(name);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);

    m_edit->setObjectName(name + QStringLiteral("_edit"));
    m_edit->setFrame(false);
    m_edit->setFont(style::bodyFont(style::fontSize::field));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_edit->installEventFilter(this);
    updateEditColours();

    m_labelAnimation->setDuration(int(style::duration::fieldState.count()));
    m_labelAnimation->setEasingCurve(style::easeOut());
    connect(m_labelAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_labelFloat = value.toReal();
        update();
    });
    connect(m_fade, &EntryFade::opacityChanged, this, [this] { updateEditColours(); });
    connect(m_edit, &QLineEdit::textEdited, this, &FormTextInput::onEdited);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { updateLabelPosition(true); });
    connect(m_edit, &QLineEdit::returnPressed, this, &FormTextInput::onReturn);

    if (form)
        form->add(this);
}

void FormTextInput::setLabel(const QString &label)
{
    m_label = label;
    m_edit->setAccessibleName(label);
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
    if (isPassword && !m_eye) {
        m_eye = new IconButton(AppIcon::visibility, this);
        m_eye->setObjectName(m_name + QStringLiteral("_visibility"));
        m_eye->setColour(QColor::fromRgba(style::colour::grey));
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setDescription(m_label);
        connect(m_eye, &QAbstractButton::clicked, this, &FormTextInput::toggleObscured);
        m_eye->show();
    }
    if (m_eye)
        m_eye->setVisible(isPassword);
    if (m_suffix)
        m_suffix->setVisible(!isPassword);
    m_obscured = true;
    m_edit->setEchoMode(isPassword ? QLineEdit::Password : QLineEdit::Normal);
    layoutChildren();
}

void FormTextInput::toggleObscured()
{
    m_obscured = !m_obscured;
    m_edit->setEchoMode(m_obscured ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while the text is hidden, a struck one while it shows.
    m_eye->setIcon(m_obscured ? AppIcon::visibility : AppIcon::visibilityOff);
}

void FormTextInput::setValidator(validation::Rule rule)
{
    m_rule = std::move(rule);
    // A message already shown follows the new rule (a language change, say).
    if (!m_error.isEmpty())
        validateField();
}

void FormTextInput::setKeyboardType(KeyboardType type)
{
    m_edit->setInputMethodHints(type == KeyboardType::emailAddress ? Qt::ImhEmailCharactersOnly : Qt::ImhNone);
}

void FormTextInput::setContentPadding(std::optional<QMargins> padding)
{
    m_padding = padding;
    updateGeometry();
    layoutChildren();
}

void FormTextInput::setSuffix(QWidget *suffix)
{
    if (m_suffix && m_suffix != suffix)
        m_suffix->deleteLater();
    m_suffix = suffix;
    if (suffix) {
        suffix->setParent(this);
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
    if (!m_rule) {
        setError(std::nullopt);
        return true;
    }
    const validation::Result failure = m_rule(text());
    setError(failure);
    return !failure;
}

void FormTextInput::resetField()
{
    m_interacted = false;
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
            const int before = int(m_transform(typed.left(cursor)).size());
            m_edit->setText(value);
            m_edit->setCursorPosition(before);
        }
    }
    m_interacted = true;
    if (m_autovalidate == AutovalidateMode::onUserInteraction)
        validateField();
    emit changed(text());
}

void FormTextInput::onReturn()
{
    emit submitted(text());
    if (m_action != InputAction::next)
        return;
    // The next focusable input outside this one.
    QWidget *next = m_edit->nextInFocusChain();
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
    const QString message = error.value_or(QString());
    if (message == m_error)
        return;
    const bool heightChanges = message.isEmpty() != m_error.isEmpty();
    m_error = message;
    setAccessibleDescription(m_error);
    m_edit->setAccessibleDescription(m_error);
    if (heightChanges)
        updateGeometry();
    update();
}

bool FormTextInput::labelFloats() const
{
    return m_edit->hasFocus() || !m_edit->text().isEmpty();
}

void FormTextInput::updateLabelPosition(bool animated)
{
    const qreal target = labelFloats() ? 1.0 : 0.0;
    if (qFuzzyCompare(target + 1, m_labelFloat + 1) && m_labelAnimation->state() != QAbstractAnimation::Running)
        return;
    m_labelAnimation->stop();
    if (!animated || EntryFade::instant()) {
        m_labelFloat = target;
        update();
        return;
    }
    m_labelAnimation->setStartValue(m_labelFloat);
    m_labelAnimation->setEndValue(target);
    m_labelAnimation->start();
}

void FormTextInput::updateEditColours()
{
    QPalette palette = m_edit->palette();
    const qreal opacity = m_fade ? m_fade->opacity() : 0.0;
    palette.setColor(QPalette::Text, style::withOpacity(style::colour::white, opacity));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
}

style::FieldState FormTextInput::fieldState() const
{
    return style::FieldState{m_edit->hasFocus(), m_hovered, !m_error.isEmpty(), !isEnabled()};
}

QRectF FormTextInput::fieldRect() const
{
    const int height = m_padding ? m_padding->top() + m_padding->bottom() + m_edit->sizeHint().height() : kFieldHeight;
    return QRectF(0.5, kTopMargin + 0.5, width() - 1.0, height - 1.0);
}

int FormTextInput::leftInset() const
{
    const int padding = m_padding ? m_padding->left() : kTextLeft;
    if (m_prefix)
        return (m_padding ? m_padding->left() : kIconLeft) + style::size::fieldIcon + style::spacing::m;
    return padding;
}

int FormTextInput::rightInset() const
{
    const int padding = m_padding ? m_padding->right() : kTextLeft;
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
    const int height = kTopMargin + int(fieldRect().height() + 1) + (m_error.isEmpty() ? 0 : kErrorHeight);
    return {320, height};
}

QSize FormTextInput::minimumSizeHint() const
{
    return {160, sizeHint().height()};
}

void FormTextInput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void FormTextInput::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void FormTextInput::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void FormTextInput::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void FormTextInput::mousePressEvent(QMouseEvent *event)
{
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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_fade->opacity());

    const QRectF field = fieldRect();
    const style::FieldState state = fieldState();
    const style::FieldLine line = style::resolveFieldLine(style::formFieldDecoration, state);
    const qreal radius = qMin(line.radius, field.height() / 2);

    // Label: resting inside the field, or floated onto the border line.
    const qreal t = m_labelFloat;
    QFont labelFont = style::bodyFont(int(qRound(lerp(kRestingLabelSize, kFloatedLabelSize, t))));
    const QFontMetricsF metrics(labelFont);
    const qreal labelWidth = metrics.horizontalAdvance(m_label);
    const qreal labelX = lerp(leftInset(), kFloatedLabelLeft, t);
    const qreal labelCentre = lerp(field.center().y(), field.top(), t);
    const QRectF labelRect(labelX, labelCentre - metrics.height() / 2, labelWidth + 1, metrics.height());

    if (line.width > 0) {
        painter.save();
        if (t > 0.01 && !m_label.isEmpty()) {
            // The gap around the floated label.
            const qreal gap = style::fieldBorder.labelGap;
            QPainterPath clip;
            clip.addRect(QRectF(rect()));
            QPainterPath hole;
            hole.addRect(
                QRectF(labelX - gap, field.top() - line.width - 1, (labelWidth + 2 * gap) * t, line.width * 2 + 2));
            painter.setClipPath(clip.subtracted(hole));
        }
        const qreal inset = line.width / 2;
        painter.setPen(QPen(line.colour, line.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(field.adjusted(inset - 0.5, inset - 0.5, 0.5 - inset, 0.5 - inset), radius, radius);
        painter.restore();
    }

    QColor labelColour = style::withOpacity(style::colour::white, lerp(0.6, 0.7, t));
    if (state.error)
        labelColour = line.colour;
    else if (state.focused && line.width > 0)
        labelColour = line.colour;
    if (state.disabled)
        labelColour = style::withOpacity(style::colour::white, 0.38);
    painter.setFont(labelFont);
    painter.setPen(labelColour);
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, m_label);

    if (m_prefix) {
        const int left = m_padding ? m_padding->left() : kIconLeft;
        const QRectF icon(left, field.center().y() - style::size::fieldIcon / 2.0, style::size::fieldIcon,
                          style::size::fieldIcon);
        const QColor iconColour = state.focused ? style::withOpacity(style::colour::white, 0.9)
                                                : style::withOpacity(style::scheme::onSurfaceVariant, 0.8);
        paintIcon(painter, icon, *m_prefix, iconColour);
    }

    if (!m_error.isEmpty()) {
        painter.setFont(style::bodyFont(style::fontSize::caption));
        painter.setPen(QColor::fromRgba(style::colour::red));
        const QRectF errorRect(kFloatedLabelLeft, field.bottom() + 4, width() - kFloatedLabelLeft, kErrorHeight - 4);
        painter.drawText(errorRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QFontMetrics(painter.font()).elidedText(m_error, Qt::ElideRight, int(errorRect.width())));
    }
}
