"""The FTP server of the private test servers: one account on a root folder, with explicit TLS
(AUTH TLS) offered with the given certificate. A client may log in without TLS, but listings and
files travel only over TLS (PROT P), so every transfer the tests make shows that they are encrypted."""
import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class DataHandler(TLS_DTPHandler):
    """A data connection that lets the client finish its TLS handshake before it sends the transfer
    command (the stock handler takes early input for a disconnect)."""

    def readable(self):
        if self._ssl_requested and not self._initialized and not self.receive:
            return self._ssl_accepting or self._ssl_want_read
        return super().readable()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-i", "--interface", default="127.0.0.1")
    parser.add_argument("-p", "--port", type=int, required=True)
    parser.add_argument("-d", "--directory", required=True)
    parser.add_argument("-u", "--username", required=True)
    # The password comes in a file of the user's, never on the command line, where every local user
    # could read it in the process list.
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--certfile", required=True)
    parser.add_argument("--keyfile", required=True)
    args = parser.parse_args()

    with open(args.password_file, encoding="utf-8") as f:
        password = f.read().strip()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.username, password, args.directory, perm="elradfmwMT")
    handler = TLS_FTPHandler
    handler.authorizer = authorizer
    handler.dtp_handler = DataHandler
    handler.certfile = args.certfile
    handler.keyfile = args.keyfile
    handler.tls_control_required = False
    handler.tls_data_required = True
    FTPServer((args.interface, args.port), handler).serve_forever()


if __name__ == "__main__":
    main()
