#pragma once
// The icon chooser of task-tree nodes and the about box.
#include "fw_types.h"
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TpdIcon;

// "Change Icon": one item per stored icon, item i for the icon with identifier i + 1.
class TFormIconSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TFormIconSelect(QWidget *Parent = nullptr);
    // Shows the chooser for Icon; on OK with an item chosen, Icon's identifier
    // becomes that item's position + 1. The caller loads and stores the icon.
    static int SelectIcon(TpdIcon *Icon);
    void SetUp(TpdIcon *Icon);

    QListWidget *lvIcons;
    QPushButton *btOK, *btCancel;
};

// "О программе": closes at any key or mouse press.
class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *Parent = nullptr);
    // "Версия <product>.<file>"; empty when the build has no version.
    static QString VersionText(const QString &Product, const QString &File);

    QLabel *lbVersion, *lbContacts, *lbSupport;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
};
