// Compiles nothing of its own: its target holds the precompiled headers a folder of tests shares.
