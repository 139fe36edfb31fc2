// What the browser test and the page's benchmark share: their options, a static server of the page's folder
// on a loopback port, the system's Chromium started headless, and a file dropped on the page.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

// The value after the command-line option `name`, or `fallback` when it is not given.
export function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// A static server of the page's folder on a loopback port, counting the requests it answers.
export function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  const log = [];
  const server = http.createServer((req, res) => {
    log.push(req.url);
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({ server, log })));
}

// Headless, on a fresh profile, with every kind of background traffic of its own turned off;
// as root only without its sandbox, which needs an unprivileged user.
export function launchChromium(executable, profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--window-size=1400,1200',
    'about:blank'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: executable, ignoreDefaultArgs: true, args, pipe: true, timeout: 60000, defaultViewport: null,
  });
}

// The file dropped on the drop zone, as a file manager's drag would drop it.
export async function dropFile(page, file) {
  await page.evaluate((b64, name) => {
    const raw = atob(b64), data = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) data[i] = raw.charCodeAt(i);
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name));
    document.getElementById('dropzone').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, fs.readFileSync(file).toString('base64'), path.basename(file));
}
