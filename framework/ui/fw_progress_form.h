#pragma once
// The small stay-on-top window of long operations (fetches, exports,
// imports): a copying animation, the operation's text and count, "Отмена",
// and the progress bar. Pressing "Отмена" only sets the cancel flag; the
// routine that drives the window passes it on as its Cancel answer.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class TDMSession;

class TFormProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TFormProgress(QWidget *Parent = nullptr);

    void SetProgress(const QString &Text, int Count, int Percent);
    bool Cancelled() const { return m_cancelled; }

    // The session's progress event shows this window: made on the first
    // report, updated by each, freed by the closing report (an empty text);
    // the Cancel answer is the window's cancel flag. Nothing without a display.
    static void ShowSessionProgress(TDMSession *Session);

    QLabel *cxLabelName;
    QLabel *cxLabelCount;
    QPushButton *btnCancel;
    QProgressBar *cxProgressBar;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void placeAtBottomLeft();
    bool m_cancelled = false;
};
