// The mail sender of the helper layer.
#pragma once

#include <string>

#include "platform/runtime/value.h"

// Sends one HTML mail from the system's own sender account and tells the
// user whether it went out. True once the attempt is over; nil off line.
rt::Value ENVIAR_CORREO(const std::string& recipient, const std::string& subject, const std::string& body);
