#pragma once
// TdlgBaseDetails, a page dialog with OK, Cancel and Apply that ends the
// session's transaction itself, and TFormBaseMessage, a window that shows a
// text and can save it to a file.
#include "form_base.h"
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TDMSession;

class TdlgBaseDetails : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgBaseDetails(QWidget *Parent = nullptr);

    // Fills the controls from the edited object.
    virtual void LoadData() = 0;
    // Writes the controls back and saves; false keeps the dialog open.
    virtual bool SaveData() = 0;

    bool Modified() const { return m_modified; }
    // True enables Apply and captions OK "&OK"; false disables Apply and captions it "Закрыть".
    void SetModified(bool Value);

    // The session the dialog commits and rolls back (the main one unless set).
    TDMSession *Session = nullptr;
    // Saving commits the session.
    bool CommitOnSave = false;

    QTabWidget *pgcMain;
    QWidget *tabMain;
    QLabel *lblMain, *imgMain;
    QPushButton *btnOK, *btnCancel, *btnApply;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    TDMSession *session() const;
    void okClick();
    void applyClick();
    void cancelClick();
    bool m_modified = false;
};

class TFormBaseMessage : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseMessage)
public:
    TFormBaseMessage(QWidget *AOwner, const QString &Section);
    // Writes the text into a file the user picks; nothing when he cancels.
    void SaveToFile();

    QWidget *PanelHead, *PanelBottom;
    QPlainTextEdit *mText;
    QPushButton *btnOk, *qdlButton1;
};
