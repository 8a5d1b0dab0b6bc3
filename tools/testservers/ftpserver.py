"""The FTP server of the private test servers: one account on a root folder, with explicit TLS
(AUTH TLS) offered with the given certificate; clients that do not ask for TLS are served in the
clear."""
import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-i", "--interface", default="127.0.0.1")
    parser.add_argument("-p", "--port", type=int, required=True)
    parser.add_argument("-d", "--directory", required=True)
    parser.add_argument("-u", "--username", required=True)
    parser.add_argument("-P", "--password", required=True)
    parser.add_argument("--certfile", required=True)
    parser.add_argument("--keyfile", required=True)
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.username, args.password, args.directory, perm="elradfmwMT")
    handler = TLS_FTPHandler
    handler.authorizer = authorizer
    handler.certfile = args.certfile
    handler.keyfile = args.keyfile
    handler.tls_control_required = False
    handler.tls_data_required = False
    FTPServer((args.interface, args.port), handler).serve_forever()


if __name__ == "__main__":
    main()
