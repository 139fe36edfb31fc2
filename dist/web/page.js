// The page around the viewer: loads the program and its data files once, then opens each
// dropped or chosen drawing in it as `zelk NAME.dxf` would, shows what the program writes on
// its console, offers the captures it saves as downloads, and comes back to the drop zone when
// the program ends. Nothing is fetched after the load: the drawing never leaves the machine.
(function () {
  'use strict';

  // The program's own files, found in its working directory like those of an installed zelk.
  var DATA_FILES = ['zelk.res', '5x3.fon', '8x5.fon', '13x8.fon', '20x12.fon'];
  var HOME = '/zelk';
  var CONSOLE_LIMIT = 200000;  // characters of console kept on the page

  var body = document.body;
  var dropzone = document.getElementById('dropzone');
  var fileInput = document.getElementById('file');
  var consoleBox = document.getElementById('console');
  var captures = document.getElementById('captures');
  var captureList = document.getElementById('capture-list');
  var canvas = document.getElementById('screen');

  // What the browser test reads: the state, the last exit status, and the input the program
  // had taken when it last waited with nothing queued.
  var page = {
    state: 'loading',
    runs: 0,
    status: null,
    delivered: 0,
    settledCount: 0,
    settledDelivered: -1,
    presents: 0,
    error: null,
    offered: [],
    openedAt: 0,
    firstPictureMs: null,  // from the drop to the first wait for input, the picture shown
    screen: function (shown) {
      body.classList.toggle('screen', shown);
      if (shown) canvas.focus();
    },
    title: function (text) { document.title = text; },
    settled: function (delivered, presents) {
      if (page.settledCount === 0) page.firstPictureMs = performance.now() - page.openedAt;
      page.settledCount += 1;
      page.settledDelivered = delivered;
      page.presents = presents;
    }
  };
  window.zelkPage = page;

  function setState(state) {
    page.state = state;
    body.classList.toggle('loading', state === 'loading');
    body.classList.toggle('running', state === 'running');
    if (state !== 'running') body.classList.remove('screen');
  }

  // The console, as a terminal shows it: bytes decoded as UTF-8, the bell and carriage
  // returns dropped, the text kept to its last CONSOLE_LIMIT characters.
  var decoder = new TextDecoder('utf-8');
  var pending = [];
  var flushQueued = false;
  function consoleByte(c) {
    if (c === null || c === undefined || c === 7 || c === 13) return;
    pending.push(c);
    if (!flushQueued) {
      flushQueued = true;
      Promise.resolve().then(flushConsole);
    }
  }
  function flushConsole() {
    flushQueued = false;
    if (!pending.length) return;
    var text = consoleBox.textContent + decoder.decode(new Uint8Array(pending), { stream: true });
    pending = [];
    if (text.length > CONSOLE_LIMIT) text = text.slice(text.length - CONSOLE_LIMIT);
    consoleBox.textContent = text;
    consoleBox.scrollTop = consoleBox.scrollHeight;
  }

  // Captures: every PCX file the program leaves in "album" is offered once, with the same
  // picture as PNG beside it.
  function offerCaptures() {
    var FS = window.Module && Module.FS;
    if (!FS) return;
    var names;
    try { names = FS.readdir(HOME + '/album'); } catch (e) { return; }
    names.filter(function (n) { return /\.pcx$/i.test(n) && page.offered.indexOf(n) < 0; }).sort().forEach(function (n) {
      var bytes;
      try { bytes = FS.readFile(HOME + '/album/' + n); } catch (e) { return; }  // tried again next time
      page.offered.push(n);
      var item = document.createElement('li');
      item.appendChild(link(new Blob([bytes], { type: 'image/x-pcx' }), n, n));
      var png = pcxToCanvas(bytes);
      if (png) png.toBlob(function (blob) {
        if (blob) item.appendChild(link(blob, n.replace(/\.pcx$/i, '.png'), 'PNG'));
      }, 'image/png');
      captureList.appendChild(item);
      captures.hidden = false;
    });
  }
  function link(blob, name, text) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.textContent = text;
    return a;
  }

  // A 16-colour PCX picture (four planes of one bit, run-length encoded, the palette in the
  // header) on a canvas of its size; null for a file that is not one.
  function pcxToCanvas(b) {
    if (b.length < 128 || b[0] !== 10 || b[2] !== 1 || b[3] !== 1 || b[65] !== 4) return null;
    var w = (b[8] | b[9] << 8) - (b[4] | b[5] << 8) + 1;
    var h = (b[10] | b[11] << 8) - (b[6] | b[7] << 8) + 1;
    var line = b[66] | b[67] << 8;
    if (w <= 0 || h <= 0 || line * 8 < w) return null;
    var c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    var ctx = c.getContext('2d');
    var img = ctx.createImageData(w, h);
    var scan = new Uint8Array(4 * line);
    var at = 128;
    for (var y = 0; y < h; ++y) {
      for (var n = 0; n < scan.length;) {
        if (at >= b.length) return null;
        var v = b[at++], run = 1;
        if (v >= 0xC0) {
          run = v & 0x3F;
          if (at >= b.length) return null;
          v = b[at++];
        }
        while (run-- > 0 && n < scan.length) scan[n++] = v;
      }
      for (var x = 0; x < w; ++x) {
        var bit = 7 - (x & 7), byte = x >> 3, index = 0;
        for (var p = 0; p < 4; ++p) index |= ((scan[p * line + byte] >> bit) & 1) << p;
        var o = (y * w + x) * 4;
        img.data[o] = b[16 + 3 * index];
        img.data[o + 1] = b[17 + 3 * index];
        img.data[o + 2] = b[18 + 3 * index];
        img.data[o + 3] = 255;
      }
    }
    ctx.putImageData(img, 0, 0);
    return c;
  }

  // One drawing: written into the working directory under its own name and opened.
  function open(file) {
    if (page.state !== 'ready' || !file) return;
    page.openedAt = performance.now();
    page.firstPictureMs = null;
    page.settledCount = 0;
    page.settledDelivered = -1;
    setState('running');
    file.arrayBuffer().then(function (buffer) {
      // A name starting with '-' would be read as an option, as on a command line.
      var name = file.name.charAt(0) === '-' ? './' + file.name : file.name;
      Module.FS.writeFile(HOME + '/' + name, new Uint8Array(buffer));
      if (consoleBox.textContent) consoleByte(10);
      var timer = setInterval(offerCaptures, 400);
      return Module.ccall('zelk_open', 'number', ['string'], [name], { async: true }).then(function (status) {
        clearInterval(timer);
        try { Module.FS.unlink(HOME + '/' + name); } catch (e) { /* gone already */ }
        return status;
      });
    }).then(function (status) {
      flushConsole();
      offerCaptures();
      page.status = status;
      page.runs += 1;
      document.title = 'ZELK';
      setState('ready');
      fileInput.value = '';
    }, function (e) {
      page.error = String(e);
      consoleBox.textContent += '\n' + page.error;
      setState('failed');
    });
  }

  // Files dropped anywhere are ours: unhandled, the browser would leave the page for them.
  ['dragenter', 'dragover'].forEach(function (k) {
    window.addEventListener(k, function (e) {
      e.preventDefault();
      if (page.state === 'ready') dropzone.classList.add('over');
    });
  });
  window.addEventListener('dragleave', function (e) {
    if (!e.relatedTarget) dropzone.classList.remove('over');
  });
  window.addEventListener('drop', function (e) {
    e.preventDefault();
    dropzone.classList.remove('over');
    var files = e.dataTransfer && e.dataTransfer.files;
    if (files && files.length) open(files[0]);
  });
  fileInput.addEventListener('change', function () { open(fileInput.files[0]); });
  // The right button is the viewer's, not the page's menu.
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The data files first, then the program, with the console and the working directory set
  // up before it starts.
  Promise.all(DATA_FILES.map(function (n) {
    return fetch(n).then(function (r) {
      if (!r.ok) throw new Error('Can\'t load ' + n + ' (' + r.status + ')');
      return r.arrayBuffer();
    });
  })).then(function (buffers) {
    window.Module = {
      zelkPage: page,  // the host's hooks: screen, title, settled
      canvas: canvas,
      noExitRuntime: true,
      preRun: [function () {
        var FS = Module.FS;
        FS.init(function () { return null; }, consoleByte, consoleByte);
        FS.mkdir(HOME);
        FS.chdir(HOME);
        DATA_FILES.forEach(function (n, i) { FS.writeFile(HOME + '/' + n, new Uint8Array(buffers[i])); });
      }],
      onRuntimeInitialized: function () { setState('ready'); },
      onAbort: function (what) {
        page.error = String(what);
        consoleBox.textContent += '\nThe viewer stopped: ' + page.error;
        setState('failed');
      }
    };
    var script = document.createElement('script');
    script.src = 'zelk.js';
    script.onerror = function () { page.error = 'Can\'t load zelk.js'; consoleBox.textContent = page.error; };
    document.body.appendChild(script);
  }).catch(function (e) {
    page.error = String(e.message || e);
    consoleBox.textContent = page.error;
    setState('failed');
  });
})();
