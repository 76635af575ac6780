/*
 * Lets the user choose between creating a database on this computer and connecting to an existing
 * one. The radio buttons drive updateState, which enables the path fields and renames the OK
 * button, and btnOKClick checks the path only when a new database is wanted. FirstStartPrompt runs
 * the dialog and turns its outcome into a TFirstStartChoice, writing the path back only for a new
 * database. Paths are shown with native separators and handled inside with forward slashes.
 */
#include "form_first_start.h"
#include "fb_database.h"
#include "ui_service.h"
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TFormFirstStart::TFormFirstStart(const QString &Database, QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("FormFirstStart"));
    setWindowTitle(QStringLiteral("Первый запуск"));
    lbInfo = new QLabel(QStringLiteral("База данных для работы ещё не выбрана. Создайте новую базу на этом компьютере "
                                       "или подключитесь к базе, с которой уже работают."), this);
    lbInfo->setWordWrap(true);
    rbNew = new QRadioButton(QStringLiteral("&Создать новую базу данных на этом компьютере"), this);
    lblPath = new QLabel(QStringLiteral("&Файл базы данных"), this);
    edPath = new QLineEdit(QDir::toNativeSeparators(Database), this);
    edPath->setObjectName(QStringLiteral("edPath"));
    // The label stands in a plain box layout, so its shortcut letter works only through this
    // explicit buddy.
    lblPath->setBuddy(edPath);
    // Wide enough to show a path under the user's home folder whole.
    edPath->setMinimumWidth(edPath->fontMetrics().averageCharWidth() * 52);
    btnChoose = new QToolButton(this);
    btnChoose->setText(QStringLiteral("..."));
    btnChoose->setAccessibleName(QStringLiteral("Выбрать файл"));
    rbExisting = new QRadioButton(QStringLiteral("&Подключиться к существующей базе данных"), this);
    auto *existingHint = new QLabel(QStringLiteral("База на сервере или в файле: её путь вводится в поле «Сервер» окна входа."), this);
    existingHint->setWordWrap(true);
    existingHint->setContentsMargins(24, 0, 0, 0);
    rbNew->setChecked(true);
    lbError = new QLabel(this);
    lbError->setWordWrap(true);
    lbError->setStyleSheet(QStringLiteral("color:#b00000"));
    btnOK = new QPushButton(QStringLiteral("Далее"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);

    auto *path = new QHBoxLayout;
    path->setContentsMargins(24, 0, 0, 0);
    path->addWidget(lblPath);
    path->addWidget(edPath, 1);
    path->addWidget(btnChoose);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lbInfo);
    lay->addSpacing(6);
    lay->addWidget(rbNew);
    lay->addLayout(path);
    lay->addSpacing(6);
    lay->addWidget(rbExisting);
    lay->addWidget(existingHint);
    lay->addWidget(lbError);
    lay->addStretch();
    lay->addLayout(buttons);
    // The window grows with the font; wrapped labels take the width the fields give.
    lay->setSizeConstraint(QLayout::SetMinimumSize);

    // One connection covers both directions: the radio buttons share a parent and exclude each
    // other, so choosing rbExisting switches rbNew off and emits toggled too.
    connect(rbNew, &QRadioButton::toggled, this, &TFormFirstStart::updateState);
    connect(btnChoose, &QToolButton::clicked, this, &TFormFirstStart::ChooseFile);
    connect(btnOK, &QPushButton::clicked, this, &TFormFirstStart::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // rbNew was checked before the signal was connected, so the first state has to be set by hand.
    updateState();
}

void TFormFirstStart::updateState()
{
    const bool create = rbNew->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblPath), static_cast<QWidget *>(edPath), static_cast<QWidget *>(btnChoose)})
        w->setEnabled(create);
    btnOK->setText(create ? QStringLiteral("Создать") : QStringLiteral("Далее"));
    // A message about the path no longer applies once the choice has changed.
    lbError->clear();
}

// Meaningful after exec(): until accept() has run, result() is not Accepted and the answer is
// Cancel, whichever button is checked.
TFirstStartChoice TFormFirstStart::Choice() const
{
    if (result() != QDialog::Accepted)
        return TFirstStartChoice::Cancel;
    return rbNew->isChecked() ? TFirstStartChoice::NewDatabase : TFirstStartChoice::Existing;
}

// Gives the typed path without surrounding spaces, with forward slashes and with redundant parts
// resolved: on Windows " C:\data\.\base.fdb " becomes "C:/data/base.fdb".
QString TFormFirstStart::Database() const { return QDir::cleanPath(QDir::fromNativeSeparators(edPath->text().trimmed())); }

// Opens the save dialog in the folder of the path now in the field. A cancelled dialog returns an
// empty name and leaves the field as it was.
void TFormFirstStart::ChooseFile()
{
    const QString file = Ui().chooseSaveFile(QStringLiteral("Новая база данных"), QFileInfo(Database()).absolutePath(),
                                             QStringLiteral("Файл базы данных *.fdb|*.fdb"));
    // The extension is added only when missing, in whatever case: "base" becomes "base.fdb", while
    // "BASE.FDB" stays.
    if (!file.isEmpty())
        edPath->setText(QDir::toNativeSeparators(file.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive)
                                                     ? file
                                                     : file + QStringLiteral(".fdb")));
}

// Closes the dialog only when the choice can be carried out; otherwise it stays open with the
// reason in lbError. Connecting to an existing database needs no check here, because its path is
// entered later in the login window.
void TFormFirstStart::btnOKClick()
{
    if (rbNew->isChecked()) {
        const QString db = Database();
        // A new database needs a full local path, so a blank field, a name that fb::isRemoteName
        // recognises and a relative path such as "base.fdb" are all refused.
        if (edPath->text().trimmed().isEmpty() || fb::isRemoteName(db) || QFileInfo(db).isRelative()) {
            lbError->setText(QStringLiteral("Укажите полный путь к файлу новой базы данных на этом компьютере."));
            return;
        }
        // An existing file is refused, so that a database already in use is not taken for the
        // place of a new one.
        if (QFileInfo::exists(db)) {
            lbError->setText(QStringLiteral("Файл ") + QDir::toNativeSeparators(db)
                             + QStringLiteral(" уже существует. Чтобы работать с ним, выберите подключение к существующей базе."));
            return;
        }
    }
    accept();
}

// Returns the stored prompt by reference, so it can be replaced. Database carries the suggested
// path in and the chosen one out; on Existing or Cancel it is left unchanged.
std::function<TFirstStartChoice(QString &)> &FirstStartPrompt()
{
    static std::function<TFirstStartChoice(QString &)> prompt = [](QString &Database) {
        TFormFirstStart w(Database);
        // The return value of exec() is not needed, as Choice() reads the result kept by the
        // dialog.
        w.exec();
        if (w.Choice() == TFirstStartChoice::NewDatabase)
            Database = w.Database();
        return w.Choice();
    };
    return prompt;
}
