'use strict';
// Command line of the dev service:
//   devservice [--port N] [--https] [--state DIR] [--verbose]
// Prints the base URL as its first line; with --https also "ca=PATH" and
// "wrongca=PATH". Nothing else goes to stdout.

const os = require('os');
const path = require('path');
const { DevService } = require('./server');
const { ensureTestCa } = require('./tls');

const USAGE = 'usage: devservice [--port N] [--https] [--state DIR] [--verbose]\n';

// Returns {port, https, state, verbose}, or null when the arguments are wrong.
function parseArgs(argv) {
    const opts = {
        port: 0,
        https: false,
        state: path.join(os.homedir(), '.cache', 'zuna', 'devservice'),
        verbose: false,
    };
    for (let i = 0; i < argv.length; i++) {
        const arg = argv[i];
        if (arg === '--https') opts.https = true;
        else if (arg === '--verbose') opts.verbose = true;
        else if (arg === '--port' && i + 1 < argv.length && /^\d+$/.test(argv[i + 1]) && Number(argv[i + 1]) < 65536) {
            opts.port = Number(argv[++i]);
        } else if (arg === '--state' && i + 1 < argv.length && argv[i + 1]) {
            opts.state = path.resolve(argv[++i]);
        } else {
            return null;
        }
    }
    return opts;
}

async function main() {
    const opts = parseArgs(process.argv.slice(2));
    if (!opts) {
        process.stderr.write(USAGE);
        process.exit(2);
    }
    const tls = opts.https ? ensureTestCa(opts.state) : null;
    const service = new DevService({ tlsFiles: tls, verbose: opts.verbose });
    const port = await service.listen(opts.port);
    const lines = [`${opts.https ? 'https' : 'http'}://127.0.0.1:${port}`];
    if (tls) lines.push(`ca=${tls.ca}`, `wrongca=${tls.wrongCa}`);
    process.stdout.write(lines.join('\n') + '\n');
}

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => process.exit(0));

main().catch((err) => {
    process.stderr.write(`devservice: ${err.message}\n`);
    process.exit(1);
});
