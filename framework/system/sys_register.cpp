/*
 * Prepares the system objects for use and fills a new database for them. Registration ties each
 * object class to its list and its database mapper, which the other functions rely on when they
 * create lists or save records. Table creation takes some definitions from the mappers and writes
 * the others out as SQL text. The row and file loaders then store records through the objects
 * themselves. Of these functions only CreateSystemRows calls Commit, and the two file loaders
 * throw EVeltraError with the file name and line number on bad input.
 */
#include "sys_register.h"
#include "fw_sd_session.h"
#include "sys_condition.h"
#include "sys_export.h"
#include "sys_mappers.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

void registerSystemObjects()
{
    // Makes the body run once per process, so several callers may ask for the registration and the
    // later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdUserGroup>(QStringLiteral("Пользователи и группы"));
    RegisterPDClass<TpdUserGroupMember>(QString());
    RegisterPDClass<TpdCondition>(QStringLiteral("Состояния"));
    RegisterPDClass<TpdTree>(QString());
    RegisterPDClass<TpdIcon>(QString());
    RegisterPDClass<TpdTreeRights>(QString());
    RegisterPDClass<TpdTreeRightsAdd>(QString());
    RegisterPDClass<TpdConstants>(QStringLiteral("Константы"));
    RegisterPDClass<TpdSysExportFrom>(QString());
    RegisterPDClass<TpdSysExportTo>(QString());
    RegisterFactory<TpdUserGroupList>();
    RegisterFactory<TpdUserGroupMemberList>();
    RegisterFactory<TpdConditionList>();
    RegisterFactory<TpdTreeList>();
    RegisterFactory<TpdIconList>();
    RegisterFactory<TpdTreeRightsList>();
    RegisterFactory<TpdTreeRightsAddList>();
    RegisterFactory<TpdConstantsList>();
    RegisterFactory<TpdSysExportFromList>();
    RegisterFactory<TpdSysExportToList>();

    TSQLObjectFactory *f = TSQLObjectFactory::Instance();
    f->RegisterClasses<TpdUserGroup, TSQLpdUserGroup>();
    f->RegisterClasses<TpdUserGroupMember, TSQLpdUserGroupMember>();
    f->RegisterClasses<TpdCondition, TdmFlowCondition>();
    f->RegisterClasses<TpdTree, TSQLpdTree>();
    f->RegisterClasses<TpdIcon, TSQLpdIcon>();
    f->RegisterClasses<TpdTreeRights, TSQLpdTreeRights>();
    f->RegisterClasses<TpdTreeRightsAdd, TSQLpdTreeRightsAdd>();
    f->RegisterClasses<TpdConstants, TSQLpdConstants>();
    f->RegisterClasses<TpdSysExportFrom, TdmSysExportFrom>();
    f->RegisterClasses<TpdSysExportTo, TdmSysExportTo>();
}

void CreateSystemTables(TSDSession *Session)
{
    // Takes the script by copy because TakeStatement has to shorten it: the loop ends when only
    // blanks are left. Blank statements are skipped and not sent to the database.
    auto run = [Session](QString script) {
        while (!script.trimmed().isEmpty()) {
            const QString statement = TakeStatement(script).trimmed();
            if (!statement.isEmpty())
                Session->ExecDDL(statement);
        }
    };
    // Referenced tables first: rights and constants refer to users and the tree.
    for (const QMetaObject *cls : {&TpdUserGroup::staticMetaObject, &TpdTree::staticMetaObject,
                                   &TpdCondition::staticMetaObject, &TpdTreeRights::staticMetaObject,
                                   &TpdConstants::staticMetaObject}) {
        QStringList statements, descriptions;
        auto *m = static_cast<TSQLObject3 *>(Session->GetDMObject(cls));
        m->SyncTable(&statements, &descriptions);
        // Each entry that SyncTable returns is run without its first character.
        for (const QString &s : statements)
            run(s.mid(1));
    }
    // The hand-written mappers keep no column map: their tables are written out.
    const QString id = QStringLiteral("NUMERIC(18,0)");
    const QString text = QStringLiteral(" VARCHAR(%1) CHARACTER SET WIN1251 COLLATE PXW_CYRL");
    run(QStringLiteral("CREATE TABLE USER_GROUP_MEMBERS (ID %1 NOT NULL PRIMARY KEY, GROUP_ID %1, MEMBER_ID %1)").arg(id));
    // Both placeholders are filled in one call: R%2 becomes "R VARCHAR(1) CHARACTER SET ...". The
    // type text starts with a blank, which keeps it apart from the column name.
    run(QStringLiteral("CREATE TABLE TREE_RIGHTS_ADD (ID %1 NOT NULL PRIMARY KEY, PARENT_ID %1, GROUP_ID %1, R%2, W%2)")
            .arg(id, text.arg(1)));
    run(QStringLiteral("CREATE TABLE ICON (ICON_ID %1 NOT NULL PRIMARY KEY, ICON BLOB SUB_TYPE 0, DESCRIPTION%2)")
            .arg(id, text.arg(250)));
    // Names of users and groups are unique without regard to letter case.
    if (Session->Kind() == TSqlDbKind::InterBase)
        run(QStringLiteral("CREATE UNIQUE INDEX USER_GROUPS_UPPER_NAME ON USER_GROUPS COMPUTED BY (UPPER(NAME))"));
    else if (Session->Kind() == TSqlDbKind::Oracle)
        run(QStringLiteral("CREATE UNIQUE INDEX USER_GROUPS_UPPER_NAME ON USER_GROUPS (UPPER(NAME))"));
}

void CreateSystemRows(TDMSession *Session)
{
    // Groups are looked up by name in the stored list first, so a second run on the same database
    // adds only those still lacking.
    std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(Session));
    for (const QString &name : SysGroups::All()) {
        if (all->FindByName(name))
            continue;
        TpdUserGroup *g = all->New();
        g->SetName(name);
        g->SetGType(QStringLiteral("1"));
        // Rights and the windows find these two by their fixed identifiers.
        const qint64 fixed = name == SysGroups::Everyone ? kEveryoneID
                             : name == SysGroups::Administrators ? kAdministratorsID
                                                                 : 0;
        // The fixed identifier is used only while no other record holds it; otherwise the group is
        // saved in the ordinary way. With an identifier set by hand the row goes straight to the
        // mapper, and the change mark is cleared afterwards because the row is already stored.
        if (fixed != 0 && !all->FindByID(fixed)) {
            g->SetID(fixed);
            g->DMObject()->Save(g, true);
            g->SetModified(false);
        } else {
            g->Save();
        }
    }
    std::unique_ptr<TpdTree> root(new TpdTree(Session));
    root->Load(kRootNodeID);
    // A Load that finds no row leaves the object without an identifier, which is how a lacking
    // root is recognised.
    if (!root->HasID()) {
        root->SetID(kRootNodeID);
        root->SetName(QStringLiteral("Задачи"));
        root->DMObject()->Save(root.get(), true);
    }
    Session->Commit();
}

// The first line that is neither blank nor a comment fixes the columns, and each later one is
// saved as one record. Records saved before a bad line are not undone here; that is left to the
// caller.
void LoadConditionsFile(TDMSession *Session, const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QMetaObject *cls = &TpdCondition::staticMetaObject;
    // Throws in every case, so the code after a call to it may count on the tested condition.
    // Callers pass n + 1 because the loop counts lines from zero.
    auto fail = [&](int Line, const QString &Text) {
        throw EVeltraError(QStringLiteral("Ошибка в файле %1 (строка %2): %3").arg(FileName).arg(Line).arg(Text));
    };
    QStringList paths;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        QStringList values = line.split(QLatin1Char(';'));
        for (QString &v : values)
            v = v.trimmed();
        if (paths.isEmpty()) {
            for (const QString &name : values) {
                const int idx = cls->indexOfProperty(name.toLatin1().constData());
                if (idx < 0 || !cls->property(idx).isReadable())
                    fail(n + 1, QStringLiteral("нет свойства ") + name);
                // For a column P whose property is an object pointer the path becomes
                // P.ValueIndex, so the property itself need not be writable. A plain property has
                // to be.
                const QMetaProperty p = cls->property(idx);
                // A pick value is stored as its index.
                if (p.metaType().flags() & QMetaType::PointerToQObject)
                    paths << name + QStringLiteral(".ValueIndex");
                else if (p.isWritable())
                    paths << name;
                else
                    fail(n + 1, QStringLiteral("свойство ") + name + QStringLiteral(" только для чтения"));
            }
            continue;
        }
        // A trailing ";" counts as one more, empty value: with two columns the line "1;A;" has
        // three values and is refused.
        if (values.size() != paths.size())
            fail(n + 1, QStringLiteral("ожидается значений: %1").arg(paths.size()));
        std::unique_ptr<TpdCondition> c(new TpdCondition(Session));
        for (int i = 0; i < paths.size(); ++i) {
            QVariant v(values.at(i));
            const QMetaType type = GetPropPathInfo(cls, paths.at(i)).metaType();
            // Conversion changes v in place, so "5" reaches an integer property as a number. Text
            // properties take the value as it stands, and an empty field skips the conversion for
            // the other types.
            if (type.id() != QMetaType::QString && !(values.at(i).isEmpty() || v.convert(type)))
                fail(n + 1, QStringLiteral("недопустимое значение ") + values.at(i));
            SetPropPathValue(c.get(), paths.at(i), v);
        }
        c->Save();
    }
}

void LoadIconsFile(TDMSession *Session, const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Picture names are resolved against the folder of the list file, not the current directory of
    // the program.
    const QDir folder = QFileInfo(FileName).absoluteDir();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList p = line.split(QLatin1Char(';'));
        bool ok = false;
        // value() gives an empty string for a field that is absent, so a short line gets as far as
        // the check below, which refuses it.
        const qint64 id = p.value(0).trimmed().toLongLong(&ok);
        QFile picture(folder.filePath(p.value(1).trimmed()));
        // The picture is opened last, once the line itself is in order. This happens before the
        // look at the database, so even an icon that is stored already needs its picture file.
        if (p.size() < 3 || !ok || id <= 0 || !picture.open(QIODevice::ReadOnly))
            throw EVeltraError(QStringLiteral("Ошибка в файле %1 (строка %2)").arg(FileName).arg(n + 1));
        std::unique_ptr<TpdIcon> icon(new TpdIcon(Session));
        icon->Load(id);
        if (icon->HasID())
            continue;
        icon->SetID(id);
        icon->SetIcon(picture.readAll());
        icon->SetDescription(p.value(2).trimmed());
        icon->DMObject()->Save(icon.get(), true);
    }
}
