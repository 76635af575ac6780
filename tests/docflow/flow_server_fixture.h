#pragma once
// Several users of the engine on one database of a Firebird server that the
// test starts: the database with the tables of test documents and one
// numbered process, and program processes (peers) driven line by line.
#include "fb_server.h"
#include "fw_types.h"
#include "peer_process.h"
#include <QStringList>
#include <memory>

namespace flowfx {

// One program process with its own session, driven line by line.
class Peer : public testfx::PeerProcess
{
public:
    Peer() : PeerProcess(QStringLiteral(VELTRA_FLOW_PEER_PATH)) {}
};

// The server with a database of test documents.
struct ServerDatabase
{
    std::unique_ptr<testfx::FirebirdServer> server;
    QString database;
    // The process "SRV" of test documents, numbered by "N_SERVER".
    TObjectID processID = 0;
    // Starts the server and makes the database with users Users (password
    // "pw"); the engine's modules are registered. Throws EVeltraError.
    void make(const QStringList &Users = {});
    // The command that connects a peer.
    QString connectLine() const;
};

} // namespace flowfx
