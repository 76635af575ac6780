/*
 * Supplies the test documents' mappers and registers the classes, their lists and mappers with the
 * engine's factories. Registration must come before tables are made or documents are loaded.
 */
#include "flow_test_doc.h"

const QMetaObject *TpdTestDoc::GetLineClass() const { return &TpdTestLine::staticMetaObject; }

// The base mapper has done its own mapping by now; only the columns the test class adds are mapped
// here. The names do not follow one pattern: PSumWithNdsNde is stored in psum_s_nds_nde.
TdmTestDoc::TdmTestDoc(TDMSession *Session) : TdmFlowDocSum3(Session)
{
    const QMetaObject *c = &TpdTestDoc::staticMetaObject;
    MapProperty(c, QStringLiteral("PSumNde"), 0, 0, QString(), QStringLiteral("psum_nde"));
    MapProperty(c, QStringLiteral("PSumNdsNde"), 0, 0, QString(), QStringLiteral("psum_nds_nde"));
    MapProperty(c, QStringLiteral("PSumWithNdsNde"), 0, 0, QString(), QStringLiteral("psum_s_nds_nde"));
    MapProperty(c, QStringLiteral("DocID"), 0, 0, QString(), QStringLiteral("doc_id"));
}

TdmTestMonitorDoc::TdmTestMonitorDoc(TDMSession *Session) : TSQLpdFlowDoc3(Session, TFlowDocMapping{true})
{
    MapProperty(&TpdTestMonitorDoc::staticMetaObject, QStringLiteral("Note"), 0, 100, QString(), QStringLiteral("note"));
}

// Both the document fixture and the server fixture call this, possibly in one program, so repeated
// calls do nothing.
void registerTestDocClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdTestDoc>(QStringLiteral("Тестовый документ"));
    RegisterFactory<TpdTestDocList>();
    RegisterPDClass<TpdTestLine>(QStringLiteral("Строка тестового документа"));
    RegisterFactory<TpdTestLineList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdTestDoc, TdmTestDoc>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdTestLine, TdmTestLine>();
    RegisterPDClass<TpdTestMonitorDoc>(QStringLiteral("Тестовый документ монитора"));
    RegisterFactory<TpdTestMonitorDocList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdTestMonitorDoc, TdmTestMonitorDoc>();
}
