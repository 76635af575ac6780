#pragma once
// A detail frame docked below a list window's grid that follows the current
// row: the lines or parameters of the current record. The adapter is made
// by the list window (or a module's) after its grid is built and lives as
// long as the window; a derived adapter says which list the frame shows.
//
// The frame is reloaded once for whatever changed the list's rows or its
// current row (a refresh, an insert, an edit, a delete, a close or reopen of
// a document, moving the cursor): the reloads asked for while one command
// runs are joined into one, run when control returns to the event loop.
// Nothing is reloaded while the frame is hidden ("Окно режимов" off).
#include <QObject>
#include <QPointer>

class QAction;
class QSplitter;
class TFormBaseCxGrid;
class TFrameBaseGrid;
class TPDList;

class TFormCxFrameAdapter : public QObject
{
    Q_OBJECT
public:
    // Takes the frame; ReadOnly switches its editing off.
    TFormCxFrameAdapter(TFormBaseCxGrid *AListForm, TFrameBaseGrid *AFrame, bool ReadOnly);
    ~TFormCxFrameAdapter() override;

    // The list the frame shows for the current row; null for none (not owned
    // by the frame: the adapter frees the previous one on the next reload).
    virtual TPDList *GetDetailList() = 0;
    // Reloads the frame now, when it is shown.
    virtual void RefreshDetail();

    TFormBaseCxGrid *ListForm;
    // The detail frame; none when the detail is a form.
    TFrameBaseGrid *Frame = nullptr;
    QSplitter *OuterPanel;
    // "Окно режимов" in the list's popup menu.
    QAction *ShowItem;

protected:
    // Docks Detail (a frame or a form, taken) below the list.
    TFormCxFrameAdapter(TFormBaseCxGrid *AListForm, QWidget *Detail);
    // Where the window keeps whether the frame is shown.
    QString checkedKey() const;

private:
    void scheduleRefresh();
    void toggle();
    QWidget *m_detail;
    QPointer<TFrameBaseGrid> m_frame;
    bool m_pending = false;
    TPDList *m_list = nullptr;
};
