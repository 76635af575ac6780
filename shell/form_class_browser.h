#pragma once
// The class browser: the registered domain classes as a tree of inheritance,
// with their captions, versions and descriptions. A window of the task tree.
#include "form_base.h"

class QTreeWidget;
class QTreeWidgetItem;

class TFormClassBrowser : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormClassBrowser)
    // The widths of the four columns, kept with the window's state.
    Q_PROPERTY(QString ColumnWidths READ ColumnWidths WRITE SetColumnWidths)
public:
    TFormClassBrowser(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6106; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }

    // Rebuilds the tree and keeps the focus on the class it was on.
    void Refresh();
    QString ColumnWidths() const;
    void SetColumnWidths(const QString &Widths);

    QTreeWidget *tvClasses;
    QAction *aRefresh;

protected:
    void FormShow() override;

private:
    QTreeWidgetItem *addClass(const QMetaObject *Class);
    QTreeWidgetItem *findRow(const QString &ClassName) const;
};

void registerShellWindows();
