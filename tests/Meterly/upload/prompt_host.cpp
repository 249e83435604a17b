// A host program that asks for proxy credentials and then waits to be killed:
// the credential window must not outlive it.
#include <cstdio>
#include <string>

#include "proxy_discovery.h"

using namespace meterly;

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) == "--help") {
    std::puts("Usage: prompt_host PROMPT_PROGRAM PROXY\nShows the credential window for PROXY.");
    return argc == 2 ? 0 : 2;
  }
  ProxyPromptHooks hooks;
  hooks.hostCallback = [](bool shown) {
    if (shown) std::puts("asking");
    std::fflush(stdout);
  };
  AskProxyCredentials(argv[2], "en_US", hooks, argv[1]);
  return 0;
}
