/*
 * Defines the lcApp logging category, named korvane.app, for application messages.
 */
#include "app/log.h"
Q_LOGGING_CATEGORY(lcApp, "korvane.app")
