'use strict';
// Command line of the dev service:
//   devservice [--port N] [--https] [--state DIR] [--verbose] [--host ADDR]
//              [--media-host ADDR]... [--ice-servers JSON]
// Prints the base URL as its first line; with --https also "ca=PATH" and
// "wrongca=PATH". Nothing else goes to stdout. --host is the numeric address
// it listens on (127.0.0.1 by default); --media-host, an address of this
// machine where the media double has its candidates (by default the --host;
// may be given for each family); --ice-servers, the ICE servers its join
// reply offers after each reset, as the control "ice-servers" takes them.

const os = require('os');
const path = require('path');
const { DevService } = require('./server');
const { ensureTestCa } = require('./tls');

const net = require('net');

const USAGE = 'usage: devservice [--port N] [--https] [--state DIR] [--verbose] [--host ADDR] '
    + '[--media-host ADDR]... [--ice-servers JSON]\n';

function iceServersArg(text) {
    try {
        const servers = JSON.parse(text);
        return Array.isArray(servers) ? servers : null;
    } catch {
        return null;
    }
}

// Returns {port, https, state, verbose, host, mediaHosts, iceServers}, or
// null when the arguments are wrong.
function parseArgs(argv) {
    const opts = {
        port: 0,
        https: false,
        state: path.join(os.homedir(), '.cache', 'zuna', 'devservice'),
        verbose: false,
        host: '127.0.0.1',
        mediaHosts: [],
        iceServers: [],
    };
    for (let i = 0; i < argv.length; i++) {
        const arg = argv[i];
        const value = i + 1 < argv.length ? argv[i + 1] : '';
        if (arg === '--https') opts.https = true;
        else if (arg === '--host' && net.isIP(value)) opts.host = argv[++i];
        else if (arg === '--media-host' && net.isIP(value)) opts.mediaHosts.push(argv[++i]);
        else if (arg === '--ice-servers' && iceServersArg(value)) opts.iceServers = iceServersArg(argv[++i]);
        else if (arg === '--verbose') opts.verbose = true;
        else if (arg === '--port' && i + 1 < argv.length && /^\d+$/.test(argv[i + 1]) && Number(argv[i + 1]) < 65536) {
            opts.port = Number(argv[++i]);
        } else if (arg === '--state' && i + 1 < argv.length && argv[i + 1]) {
            opts.state = path.resolve(argv[++i]);
        } else {
            return null;
        }
    }
    if (opts.mediaHosts.length === 0) opts.mediaHosts.push(opts.host);
    return opts;
}

async function main() {
    const opts = parseArgs(process.argv.slice(2));
    if (!opts) {
        process.stderr.write(USAGE);
        process.exit(2);
    }
    const tls = opts.https ? ensureTestCa(opts.state, opts.host) : null;
    const service = new DevService({
        tlsFiles: tls, verbose: opts.verbose, host: opts.host, mediaHosts: opts.mediaHosts,
        iceServers: opts.iceServers,
    });
    const port = await service.listen(opts.port);
    const lines = [`${opts.https ? 'https' : 'http'}://${service.hostText()}:${port}`];
    if (tls) lines.push(`ca=${tls.ca}`, `wrongca=${tls.wrongCa}`);
    process.stdout.write(lines.join('\n') + '\n');
}

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => process.exit(0));

main().catch((err) => {
    process.stderr.write(`devservice: ${err.message}\n`);
    process.exit(1);
});
