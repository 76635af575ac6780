/*
 * Two small dialogs: one picks an icon from a grid of the stored icons, the other shows the
 * program's name, version and contacts. The chooser ties a grid row to an icon by position alone,
 * so the list has to be filled by SetUp before SelectIcon can turn the chosen row back into an
 * identifier. The about box gathers its texts once, in the constructor; after that its key and
 * mouse handlers decide whether a press closes it or starts a mail.
 */
#include "form_icon_select.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "shell_init.h"
#include "sys_tree.h"
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

// ---- TFormIconSelect

TFormIconSelect::TFormIconSelect(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Change Icon"));
    lvIcons = new QListWidget(this);
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setViewMode(QListView::IconMode);
    lvIcons->setIconSize(QSize(32, 32));
    lvIcons->setResizeMode(QListView::Adjust);
    lvIcons->setGridSize(QSize(48, 48));
    lvIcons->setMovement(QListView::Static);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lvIcons);
    lay->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvIcons, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(360, 300);
}

// Refills the grid in the order the icon list comes in. An icon whose picture can't be decoded
// still gets an item, with an empty picture: skipping it would shift the later rows and break the
// match between row and identifier.
void TFormIconSelect::SetUp(TpdIcon *Icon)
{
    lvIcons->clear();
    std::unique_ptr<TpdIconList> icons(TPDListCreate<TpdIconList>::All(MainSession()));
    for (int i = 0; i < icons->Count(); ++i) {
        QPixmap picture;
        picture.loadFromData(icons->Items(i)->Icon());
        auto *item = new QListWidgetItem(QIcon(picture), QString(), lvIcons);
        item->setToolTip(icons->Items(i)->Description());
    }
    // Identifier 3 is row 2. No icon, or an icon with identifier 0, gives -1, and a number past
    // the last row is treated the same way: nothing is preselected.
    const int current = Icon ? int(Icon->GetID()) - 1 : -1;
    if (current >= 0 && current < lvIcons->count())
        lvIcons->setCurrentRow(current);
    else
        lvIcons->setCurrentRow(-1);
}

// Icon must not be null once an item can be chosen, although SetUp accepts null. The dialog's
// result goes back as it is, so Accepted can also come with nothing selected; Icon then keeps the
// identifier it came with.
int TFormIconSelect::SelectIcon(TpdIcon *Icon)
{
    TFormIconSelect d(QApplication::activeWindow());
    d.SetUp(Icon);
    const int result = d.exec();
    // A list can have a current item that is not selected, so both are asked for.
    if (result == QDialog::Accepted && d.lvIcons->currentItem() && d.lvIcons->currentItem()->isSelected())
        Icon->SetID(d.lvIcons->currentRow() + 1);
    return result;
}

// ---- TFormAbout

QString TFormAbout::VersionText(const QString &Product, const QString &File)
{
    // With product 3.2 and file 5 the text ends in 3.2.5; if either half is missing there is no
    // text, not half a number.
    if (Product.isEmpty() || File.isEmpty())
        return QString();
    return QStringLiteral("Версия ") + Product + QLatin1Char('.') + File;
}

TFormAbout::TFormAbout(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("О программе"));
    setCursor(Qt::WaitCursor);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    auto *picture = new QLabel(this);
    const QPixmap logo = QApplication::windowIcon().pixmap(96, 96);
    picture->setPixmap(logo);
    picture->setVisible(!logo.isNull());
    auto *name = new QLabel(QStringLiteral("Велтра"), this);
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    auto *kind = new QLabel(QStringLiteral("Пакет прикладных программ"), this);
    lbVersion = new QLabel(VersionText(TVeltraInit::GetProgramVersion(), TVeltraInit::GetFileVersion()), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    // The maker's contacts are a setting of the installation.
    QSettings settings(TVeltraInit::ProgramFilePath(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    const QString phone = settings.value(QStringLiteral("About/Phone")).toString();
    const QString mail = settings.value(QStringLiteral("About/Email")).toString();
    const QString support = settings.value(QStringLiteral("About/SupportEmail")).toString();
    // The pattern matches any text of at least one character, so an empty phone or mail drops out
    // before the join and leaves no stray spaces.
    lbContacts = new QLabel(QStringList{phone, mail}.filter(QRegularExpression(QStringLiteral("."))).join(QStringLiteral("  ")),
                            this);
    lbSupport = new QLabel(support, this);
    lbSupport->setObjectName(QStringLiteral("lbSupport"));
    lbSupport->setCursor(Qt::PointingHandCursor);
    lbSupport->setVisible(!support.isEmpty());
    QFont link = lbSupport->font();
    link.setUnderline(true);
    lbSupport->setFont(link);
    auto *texts = new QVBoxLayout;
    for (QLabel *l : {name, kind, lbVersion, lbContacts, lbSupport})
        texts->addWidget(l);
    texts->addStretch();
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(picture, 0, Qt::AlignTop);
    lay->addLayout(texts);
    resize(420, 200);
}

// Esc comes through here as well, so it accepts the box instead of rejecting it as QDialog would.
void TFormAbout::keyPressEvent(QKeyEvent *) { accept(); }

void TFormAbout::mousePressEvent(QMouseEvent *Event)
{
    // The label's geometry and the press position are both in the dialog's coordinates. A press on
    // the support address opens a mail and leaves the box open; a press elsewhere falls through to
    // accept.
    if (!lbSupport->text().isEmpty() && lbSupport->isVisible() &&
        lbSupport->geometry().contains(Event->position().toPoint())) {
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + lbSupport->text()));
        return;
    }
    accept();
}
