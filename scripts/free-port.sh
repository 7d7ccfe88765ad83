#!/bin/sh
# Prints a TCP port on 127.0.0.1 that nothing listens on right now.
exec php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); $n = stream_socket_get_name($s, false); echo substr($n, strrpos($n, ":") + 1);'
