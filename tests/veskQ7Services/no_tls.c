/* Stands in for the TLS library under its own name and offers none of its
   functions: a process that finds this one first has no TLS. */
int vesk_no_tls_marker = 1;
