#pragma once
// Logging categories of the program; QT_LOGGING_RULES="veltra.*.debug=true"
// shows the detail of a category.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)  // veltra.startup: start-up, settings files, first start
Q_DECLARE_LOGGING_CATEGORY(lcLogin)    // veltra.login: login, sessions of a login
Q_DECLARE_LOGGING_CATEGORY(lcDatabase) // veltra.db: the embedded engine, back-up and restore
Q_DECLARE_LOGGING_CATEGORY(lcErrors)   // veltra.errors: programming errors that reached the application
