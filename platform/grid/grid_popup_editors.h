#pragma once
// Editors with a drop-down of their own: the lookup combo over a list model
// (several shown columns, a key of one or more fields) and the calculator.
#include "grid_types.h"
#include <QAbstractItemModel>
#include <QPointer>
#include <QFrame>
#include <QWidget>

class QLineEdit;
class QTableView;
class QToolButton;

// The row of the look-up list whose key fields ("ID" when none are named)
// hold Key (a list for several fields); -1 when none does. A lazily fetched
// list is read on until the key is found.
int lookupRowOfKey(const GridLookupSettings &settings, const QVariant &key);
// The text a look-up shows for Key: the first list field of its row; a key
// the list does not hold as it is (empty unless showUnknownKeys); empty for none.
QString lookupDisplayText(const GridLookupSettings &settings, const QVariant &key);

class GridLookupEdit : public QWidget
{
    Q_OBJECT
public:
    explicit GridLookupEdit(const GridLookupSettings &settings, QWidget *parent = nullptr);
    ~GridLookupEdit() override;
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }
    // The key of the chosen row (a list for several key fields); null for none.
    void setValue(const QVariant &key);
    QVariant value() const { return m_key; }
    int currentRow() const { return m_row; } // row of the list model, -1 none
    void chooseRow(int row);
    // The drop-down.
    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;
    QTableView *popupView() const { return m_view; }

signals:
    void valueChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int columnOf(const QString &field) const;
    QVariant keyOfRow(int row) const;
    int findByText(const QString &text);
    void onTextEdited(const QString &text);

    GridLookupSettings m_s;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup = nullptr;
    QTableView *m_view = nullptr;
    QVariant m_key;
    int m_row = -1;
};

// A number box with a calculator: the drop-down's keys (or the keyboard
// while it is open) work as a pocket calculator started from the number
// in the box; "=" or Enter puts the result in the box.
class GridCalcEdit : public QWidget
{
    Q_OBJECT
public:
    explicit GridCalcEdit(QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }
    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;
    QWidget *popup() const { return m_popup; }
    // One key of the calculator: a digit, ",", "+", "-", "*", "/", "=", "C".
    void press(QChar key);
    QString display() const { return m_display; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double displayed() const;
    void apply();

    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup = nullptr;
    QLineEdit *m_screen = nullptr;
    QString m_display;
    double m_acc = 0;
    QChar m_op;
    bool m_fresh = true; // the next digit starts a new number
};
