# The client calls: they run in the caller's task and need nothing beyond
# the framework and the browser heap of the server's list.
