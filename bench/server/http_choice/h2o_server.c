/* The smallest HTTPS server on libh2o (evloop) that answers every GET with one fixed JSON body,
 * keeping connections alive: one part of the HTTP library comparison (run_http_choice.sh).
 *
 *   bench_http_h2o PORT CERT KEY BODY THREADS
 *
 * Each thread runs its own event loop and h2o context with its own listening socket on the same
 * port (SO_REUSEPORT), the way h2o's own server spreads connections over threads. */
#include <h2o.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

static h2o_globalconf_t g_config;
static SSL_CTX *g_tls;
static h2o_iovec_t g_body;
static int g_port;

struct worker {
    h2o_context_t ctx;
    h2o_accept_ctx_t accept_ctx;
};

static int on_request(h2o_handler_t *self, h2o_req_t *req)
{
    static h2o_generator_t generator = {NULL, NULL};
    if (!h2o_memis(req->method.base, req->method.len, H2O_STRLIT("GET")))
        return -1;
    req->res.status = 200;
    req->res.reason = "OK";
    h2o_add_header(&req->pool, &req->res.headers, H2O_TOKEN_CONTENT_TYPE, NULL, H2O_STRLIT("application/json"));
    req->res.content_length = g_body.len;
    h2o_start_response(req, &generator);
    h2o_iovec_t body = g_body;
    h2o_send(req, &body, 1, H2O_SEND_STATE_FINAL);
    return 0;
}

static void on_accept(h2o_socket_t *listener, const char *err)
{
    if (err != NULL)
        return;
    h2o_socket_t *sock = h2o_evloop_socket_accept(listener);
    if (sock == NULL)
        return;
    struct worker *w = listener->data;
    h2o_accept(&w->accept_ctx, sock);
}

static void *run_worker(void *arg)
{
    struct worker *w = arg;
    h2o_context_init(&w->ctx, h2o_evloop_create(), &g_config);
    w->accept_ctx.ctx = &w->ctx;
    w->accept_ctx.hosts = g_config.hosts;
    w->accept_ctx.ssl_ctx = g_tls;

    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((uint16_t)g_port);
    if (bind(fd, (struct sockaddr *)&addr, sizeof(addr)) != 0 || listen(fd, SOMAXCONN) != 0) {
        perror("bind/listen");
        exit(1);
    }
    h2o_socket_t *listener = h2o_evloop_socket_create(w->ctx.loop, fd, H2O_SOCKET_FLAG_DONT_READ);
    listener->data = w;
    h2o_socket_read_start(listener, on_accept);
    while (h2o_evloop_run(w->ctx.loop, INT32_MAX) == 0)
        ;
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: %s PORT CERT KEY BODY THREADS\n", argv[0]);
        return 2;
    }
    /* A write to a connection the client has closed must fail, not end the process. */
    signal(SIGPIPE, SIG_IGN);
    g_port = atoi(argv[1]);
    FILE *f = fopen(argv[4], "rb");
    if (f == NULL) {
        perror(argv[4]);
        return 1;
    }
    static char body[1 << 16];
    g_body = h2o_iovec_init(body, fread(body, 1, sizeof(body), f));
    fclose(f);
    int threads = atoi(argv[5]);

    h2o_config_init(&g_config);
    h2o_hostconf_t *host = h2o_config_register_host(&g_config, h2o_iovec_init(H2O_STRLIT("default")), 65535);
    h2o_pathconf_t *path = h2o_config_register_path(host, "/", 0);
    h2o_handler_t *handler = h2o_create_handler(path, sizeof(*handler));
    handler->on_req = on_request;

    g_tls = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(g_tls, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(g_tls, argv[2]) != 1 ||
        SSL_CTX_use_PrivateKey_file(g_tls, argv[3], SSL_FILETYPE_PEM) != 1) {
        fprintf(stderr, "cannot load the certificate or key\n");
        return 1;
    }

    struct worker *workers = calloc((size_t)threads, sizeof(*workers));
    pthread_t *ids = calloc((size_t)threads, sizeof(*ids));
    for (int i = 0; i < threads; ++i)
        pthread_create(&ids[i], NULL, run_worker, &workers[i]);
    for (int i = 0; i < threads; ++i)
        pthread_join(ids[i], NULL);
    return 0;
}
