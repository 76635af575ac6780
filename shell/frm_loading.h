#pragma once
// The splash window shown while the program starts and logs in.
#include <QWidget>

class QLabel;
class QPushButton;

class TfrmLoading : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmLoading(QWidget *Parent = nullptr);

    QLabel *pMain;
    QLabel *lbProgress;
    QPushButton *bClose;

    // Seconds 0: shows Text as the current step. Seconds > 0: shows Text as
    // the message and counts down on the close button, which ends it early.
    void ShowLoadingStep(const QString &Text, int Seconds = 0);
    void bCloseClick();

    // The countdown's clock (tests make it instant).
    static std::function<void()> &WaitOneSecond();

private:
    int m_counted = 0;
    int m_target = 0;
};
