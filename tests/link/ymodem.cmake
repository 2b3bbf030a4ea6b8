# The block transfer threads: pure helpers, sender and receiver against a scripted pty peer.
kestrix_add_test(link_ymodem
    SOURCES test_ymodem.cpp test_ymodem_send.cpp test_ymodem_receive.cpp
    LIBS kestrix_server kestrix_testpeer)
# Interoperability with lrzsz's sx and rx (run behind socat on a pty of their own).
kestrix_add_test(link_ymodem_lrzsz
    SOURCES test_ymodem_lrzsz.cpp
    LIBS kestrix_server kestrix_testpeer)
