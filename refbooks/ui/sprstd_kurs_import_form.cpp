/*
 * Lets the user pick a text file of currency rates, shows it and hands it to the importer it owns.
 * The decoded lines go both to the importer and to the read-only memo, so the text on screen is
 * the text imported. The date found in the file fills an editable field, and the import takes its
 * date from that field. Reading a file locks the layout box, since the date was looked for by that
 * layout. The layout and the rate-type code are kept in form storage between uses.
 */
#include "sprstd_kurs_import_form.h"
#include "form_base.h"
#include "form_services.h"
#include "form_settings.h"
#include "form_utils.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Сообщение");
// These names address the saved settings; after a renaming the value stored earlier is no longer
// found.
const QString kLayoutValue = QStringLiteral("ComboBoxFun.ItemIndex");
const QString kKodValue = QStringLiteral("edKod.Text");

TFormStorage storage() { return TFormStorage(FormRegistryRoot() + QStringLiteral("\\TFormKursImport")); }

// Joins a field and its "..." button into one widget, so that the pair fills one form row. The
// layout makes that widget the parent of both.
QWidget *withButton(QLineEdit *Edit, QToolButton *Button, QWidget *Parent)
{
    auto *w = new QWidget(Parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Edit);
    Button->setText(QStringLiteral("..."));
    h->addWidget(Button);
    return w;
}
} // namespace

TFormKursImport::TFormKursImport(QWidget *Parent, TDMSession *Session, int KursTypeKod)
    : QDialog(Parent), m_session(Session), m_import(new TKursImport(Session))
{
    setWindowTitle(QStringLiteral("Импорт курсов"));
    m_import->DialogParent = this;
    ComboBoxFun = new QComboBox(this);
    ComboBoxFun->setObjectName(QStringLiteral("ComboBoxFun"));
    // The order matters: index 0 is the daily layout and 1 the monthly one, here, in OpenFile, in
    // RunImportExecute and in the saved setting.
    ComboBoxFun->addItems({QStringLiteral("Октябрьская БПСБ"), QStringLiteral("Октябрьская БПСБМ")});
    EdFile = new QLineEdit(this);
    EdFile->setObjectName(QStringLiteral("EdFile"));
    EdFile->setReadOnly(true);
    btFile = new QToolButton(this);
    btFile->setObjectName(QStringLiteral("btFile"));
    EdDate = new QLineEdit(this);
    EdDate->setObjectName(QStringLiteral("EdDate"));
    // A code of 0 leaves the field empty. A saved code replaces either on the first showing.
    edKod = new QLineEdit(KursTypeKod ? QString::number(KursTypeKod) : QString(), this);
    edKod->setObjectName(QStringLiteral("edKod"));
    btKod = new QToolButton(this);
    btKod->setObjectName(QStringLiteral("btKod"));
    RunImport = new QPushButton(QStringLiteral("Запустить импорт (F9)"), this);
    RunImport->setObjectName(QStringLiteral("RunImport"));
    RunImport->setEnabled(false);
    // Enter belongs to the fields (see keyPressEvent), so no button is the default.
    RunImport->setAutoDefault(false);
    cbAddNew = new QCheckBox(QStringLiteral("Заводить новые"), this);
    cbAddNew->setObjectName(QStringLiteral("cbAddNew"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Функция"), ComboBoxFun);
    form->addRow(QStringLiteral("Файл"), withButton(EdFile, btFile, this));
    form->addRow(QStringLiteral("Дата"), EdDate);
    form->addRow(QStringLiteral("Код"), withButton(edKod, btKod, this));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RunImport);
    buttons->addWidget(cbAddNew);
    buttons->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    v->addWidget(Memo, 1);
    resize(640, 480);

    connect(btFile, &QToolButton::clicked, this, [this] { OpenFile(); });
    connect(RunImport, &QPushButton::clicked, this, [this] { RunImportExecute(); });
    auto *f9 = new QAction(this);
    f9->setShortcut(Qt::Key_F9);
    f9->setShortcutContext(Qt::WindowShortcut);
    addAction(f9);
    connect(f9, &QAction::triggered, this, [this] {
        // The shortcut does not go through the button, so the button's state has to be tested
        // here.
        if (RunImport->isEnabled())
            RunImportExecute();
    });
    connect(btKod, &QToolButton::clicked, this, [this] {
        QVariant value;
        if (ChooseFromRefBook(QStringLiteral("kod"), value, 6065))
            edKod->setText(value.toString());
    });
}

TFormKursImport::~TFormKursImport() = default;

void TFormKursImport::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Restoring happens once per window; showing it again must not overwrite what the user has
    // typed since.
    if (m_restored)
        return;
    m_restored = true;
    const TFormStorage s = storage();
    const int layout = s.Value(kLayoutValue, 0).toInt();
    // The saved index may not fit the list: with two items 0 and 1 are taken, while -1 or 2 falls
    // back to 0.
    ComboBoxFun->setCurrentIndex(layout >= 0 && layout < ComboBoxFun->count() ? layout : 0);
    if (s.Contains(kKodValue))
        edKod->setText(s.Value(kKodValue).toString());
}

// QDialog leads accepting, rejecting and closing through here, so the settings are kept however
// the dialog ends.
void TFormKursImport::done(int Result)
{
    TFormStorage s = storage();
    s.SetValue(kLayoutValue, ComboBoxFun->currentIndex());
    s.SetValue(kKodValue, edKod->text());
    QDialog::done(Result);
}

void TFormKursImport::keyPressEvent(QKeyEvent *Event)
{
    // Enter on the keypad carries KeypadModifier, which is masked out; Ctrl+Enter still goes to
    // the base.
    const bool enter = (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
                       (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QWidget *focused = focusWidget();
    if (!enter || !focused) {
        QDialog::keyPressEvent(Event);
        return;
    }
    // A button is pressed by Enter as by a click; a check box is a field.
    auto *button = qobject_cast<QAbstractButton *>(focused);
    if (button && !qobject_cast<QCheckBox *>(focused))
        button->click();
    else
        focusNextChild();
}

// Empties the memo and the importer together, so neither holds text the other lacks.
void TFormKursImport::dropText()
{
    Memo->clear();
    m_import->SetLines({});
}

void TFormKursImport::OpenFile()
{
    const QString file = OpenFileDialog(QStringLiteral("Текстовые файлы|*.txt"));
    if (file.isEmpty())
        return;
    RunImport->setEnabled(true);
    ComboBoxFun->setEnabled(false);
    // The text of the file read before goes first: a file that cannot be read leaves none.
    dropText();
    EdFile->setText(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        raiseError(QStringLiteral("Не удалось прочитать файл %1").arg(file));
    const QStringList lines = kursbulletin::DecodeOem(f.readAll());
    m_import->SetLines(lines);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
    TDateTime date = 0;
    const bool daily = ComboBoxFun->currentIndex() == 0;
    // The daily date stands on the third line, the monthly one on the sixth. For a shorter file
    // value() gives an empty string instead of reading out of range.
    const bool ok = daily ? kursbulletin::ReadDailyDate(lines.value(2), date)
                          : kursbulletin::ReadMonthlyDate(lines.value(5), date);
    if (ok && lines.size() > (daily ? 2 : 5))
        EdDate->setText(dt::dateToStr(date));
    else {
        Ui().message(QStringLiteral("Плохой формат даты в файле"), UiMessageKind::Warning, kCaption);
        RunImport->setEnabled(false);
        ComboBoxFun->setEnabled(true);
        dropText();
    }
    // The work date fills in only when the field holds no readable date. This also runs after a
    // rejected file, and a valid date already in the field stays.
    TDateTime shown = 0;
    if (!dt::tryStrToDate(EdDate->text(), shown) && GetDateWork() > 0)
        EdDate->setText(dt::dateToStr(GetDateWork()));
}

void TFormKursImport::RunImportExecute()
{
    const QString kod = edKod->text().trimmed();
    if (kod.isEmpty()) {
        Ui().message(QStringLiteral("Не указан тип курсов"), UiMessageKind::Warning, kCaption);
        return;
    }
    if (m_import->Lines().isEmpty()) {
        Ui().message(QStringLiteral("Для импорта курсов нет информации"), UiMessageKind::Warning, kCaption);
        return;
    }
    bool number = false;
    const int typeKod = kod.toInt(&number);
    if (!number)
        raiseError(QStringLiteral("'%1' не является целым числом").arg(kod));
    // Text that is no date reaches the importer as 0.
    TDateTime date = 0;
    if (!dt::tryStrToDate(EdDate->text(), date))
        date = 0;
    if (ComboBoxFun->currentIndex() == 0)
        m_import->ImportKursDaily(typeKod, cbAddNew->isChecked(), date);
    else
        m_import->ImportKursMonthly(typeKod, cbAddNew->isChecked(), date);
}
