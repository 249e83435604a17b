# Option parsing shared by the scripts (sourced). The script sets `program`
# to its own name for the messages.

# Stops with exit code 2 and a message that points at --help.
usage_error() {
  echo "$program: $* (see --help)" >&2
  exit 2
}

# The value of option $1, given as "$1 VALUE" or "$1=VALUE" at the front of the
# arguments that follow: sets `value`, and `taken` to the number of arguments
# it used. A missing or empty value stops the script.
option_value() {
  local name="$1"
  shift
  case "$1" in
    "$name"=*) value="${1#*=}" taken=1 ;;
    *) [ $# -ge 2 ] || usage_error "$name needs a value"; value="$2" taken=2 ;;
  esac
  case "$value" in "" | -*) usage_error "$name needs a value" ;; esac
}

# As option_value, for a count of 1 or more.
option_count() {
  option_value "$@"
  [[ "$value" =~ ^[1-9][0-9]*$ ]] || usage_error "$1 needs a number of 1 or more, not \"$value\""
}
