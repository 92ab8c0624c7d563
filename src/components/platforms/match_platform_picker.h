#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class FlowLayout;
class PlatformPickChip;
class UserProfileBloc;

// The signed-in user's platforms that a match can be made on, in the catalogue's order,
// centred and wrapping 15 px apart; rebuilt when the profile's platform list changes.
class MatchPlatformPicker : public QWidget
{
    Q_OBJECT

public:
    explicit MatchPlatformPicker(std::shared_ptr<UserProfileBloc> profile, QWidget *parent = nullptr);

    // The RAWG ids offered, in order.
    QList<int> offered() const;
    QList<PlatformPickChip *> chips() const { return m_chips; }

signals:
    void picked(int rawgId);

private:
    void showPlatforms(const QList<int> &userPlatforms);

    std::shared_ptr<UserProfileBloc> m_profile;
    FlowLayout *m_flow;
    QList<PlatformPickChip *> m_chips;
    QList<int> m_shown;
};
