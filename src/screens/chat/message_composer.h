#pragma once

#include <QAbstractButton>
#include <QPlainTextEdit>

// The chat's text field: 1 to 5 lines, the hint "Message", at most `maxLength` characters
// (UTF-16 code units, as the server counts them: what is typed or pasted past them is cut).
// The main Enter key without Shift sends (on its press, never on auto-repeat) and is consumed;
// Shift+Enter and the keypad's Enter break the line.
class MessageComposer final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MessageComposer(QWidget *parent = nullptr);

    void retranslate();
    int maxLength() const { return m_maxLength; }
    // Lets go of a sent text once it is stored: the field empties, or, when more was typed
    // after it meanwhile, keeps only that.
    void letGo(const QString &sent);

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitLines();
    void cutToMaxLength();

    int m_maxLength;
    // Where the last change put text, for the cut.
    int m_insertedAt = 0;
    int m_inserted = 0;
};

// The round send button; its colours follow whether the field holds text.
class SendButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SendButton(QWidget *parent = nullptr);
    void setActive(bool active);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active = false;
};
