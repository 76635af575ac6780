/*
 * Defines the logging categories, with debug messages off until logging rules enable them.
 */
#include "log_categories.h"

Q_LOGGING_CATEGORY(lcStartup, "veltra.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLogin, "veltra.login", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDatabase, "veltra.db", QtInfoMsg)
Q_LOGGING_CATEGORY(lcErrors, "veltra.errors", QtInfoMsg)
