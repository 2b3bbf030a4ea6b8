# The block transfer threads: pure helpers, sender and receiver against a scripted pty peer.
kestrix_add_test(link_ymodem
    SOURCES test_ymodem.cpp test_ymodem_send.cpp test_ymodem_receive.cpp
    LIBS kestrix_link kestrix_testpeer)
