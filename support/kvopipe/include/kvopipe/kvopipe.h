#pragma once
// The pipe library: packets, sessions, conduits, facilities and the server.
#include <kvopipe/facility.h>
#include <kvopipe/packet.h>
#include <kvopipe/server.h>
#include <kvopipe/session.h>
#include <kvopipe/wire.h>
