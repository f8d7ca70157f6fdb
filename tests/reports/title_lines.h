// The title lines a listing gives its report: one triple with a date at the
// left, the big title in the middle and the page number at the right, read
// from the running report (REPO_OREP) on every page.
#pragma once

#include <string>

#include "platform/runtime/vars.h"
#include "reports/report.h"

inline rt::Value titleTriple(const std::string& left)
{
    return rt::Value::array(rt::Array{rt::Value::action([left](rt::Args&) { return rt::Value(left); }),
                                      rt::Value::action([](rt::Args&) { return rt::Value("@ABLISTA DE EMPRESAS"); }),
                                      rt::Value::action([](rt::Args&) {
                                          auto r = rt::var("REPO_OREP").as<TReport>();
                                          return rt::Value("Pagina " + std::to_string(r ? r->nPage : 0));
                                      })});
}
