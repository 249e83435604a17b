// The whole test bench; see tests/support/README.md.
#pragma once

#include <testbench/auth_proxy.h>
#include <testbench/certificates.h>
#include <testbench/display_server.h>
#include <testbench/environment.h>
#include <testbench/http_server.h>
#include <testbench/process.h>
