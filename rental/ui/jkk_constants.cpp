/*
 * Shows one constant, a service of the works book, and stores a new one as soon as it is picked
 * from the book or typed as a code. Both routes end in write, which stores the identifier, commits
 * and calls showName, so the edit is filled again from the stored value. m_typed tells the user's
 * typing from text put in by the program.
 */
#include "jkk_constants.h"
#include "fin_pd_raboty.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "jkk_pd_money_doc.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>

TFormJkkConstants::TFormJkkConstants(QWidget *AOwner, const QString &Section) : TFormBaseConstants(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Константы"));
    auto *form = new QFormLayout(ClientArea);
    auto *row = new QWidget(ClientArea);
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    edpRaboty = new QLineEdit(row);
    edpRaboty->setObjectName(QStringLiteral("edpRaboty"));
    btRaboty = new QToolButton(row);
    btRaboty->setObjectName(QStringLiteral("btRaboty"));
    btRaboty->setText(QStringLiteral("…"));
    lay->addWidget(edpRaboty, 1);
    lay->addWidget(btRaboty);
    form->addRow(QStringLiteral("Доп. услуги"), row);
    connect(btRaboty, &QToolButton::clicked, this, [this] { RunGuarded([this] { edpRabotyButtonClick(); }); });
    // textEdited fires for typing but not for setText, so a name shown by showName is not taken
    // for a typed code.
    connect(edpRaboty, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(edpRaboty, &QLineEdit::editingFinished, this, [this] {
        if (m_typed)
            RunGuarded([this] { edpRabotyValidate(); });
    });
    resize(420, 120);
}

void TFormJkkConstants::showName()
{
    const TObjectID id = GetJkkRaboty(MainSession());
    std::unique_ptr<TpdRaboty> r(new TpdRaboty(MainSession()));
    if (id != 0)
        r->Load(id);
    // An identifier of 0, or one whose record did not load, shows as an empty edit.
    const bool found = id != 0 && r->HasID();
    edpRaboty->setText(found ? r->Name() : QString());
    m_typed = false;
}

void TFormJkkConstants::LoadConstants(TDMSession *) { showName(); }

void TFormJkkConstants::write(TObjectID ID)
{
    SetJkkRaboty(MainSession(), ID);
    // Written at once: nothing waits for the save command.
    MainSession()->Commit();
    SetModified(true);
    showName();
}

void TFormJkkConstants::edpRabotyButtonClick()
{
    QVariant value = QVariant::fromValue<qint64>(GetJkkRaboty(MainSession()));
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, 12063))
        return;
    // A book that answers with a list counts by its first entry; an empty list becomes 0.
    if (value.typeId() == QMetaType::QVariantList)
        value = value.toList().value(0);
    write(value.toLongLong());
}

void TFormJkkConstants::edpRabotyValidate()
{
    const QString text = edpRaboty->text().trimmed();
    if (text.isEmpty()) {
        write(0);
        return;
    }
    std::unique_ptr<TpdRaboty> r(new TpdRaboty(MainSession()));
    // On an unknown code m_typed stays set, so leaving the edit again repeats the check.
    if (!r->LoadByKodValue(text)) {
        // Back into the edit once the focus has settled where it went.
        QTimer::singleShot(0, edpRaboty, [e = edpRaboty] { e->setFocus(); });
        return;
    }
    write(r->GetID());
}
